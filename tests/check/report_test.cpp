// What the check reports for program files of the test's own making, one
// file per case, compared line for line with what a player sees.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/report.h"
#include "tests/check/scratch_folder.h"
#include "tests/check/test_program.h"

namespace {

using test_program::Layout;

constexpr std::uint32_t kProbeSite = 0x00406A20;

Layout with_probe_byte(Layout layout, std::uint8_t byte) {
    layout.placed.push_back({kProbeSite, {byte}});
    return layout;
}

Layout at_base(Layout layout, std::uint32_t base, std::uint32_t size_of_image) {
    layout.image_base = base;
    layout.size_of_image = size_of_image;
    return layout;
}

const char* const kPatched = "  verdict: patched when Vasperine.asi loads";
const char* const kLeftAlone = "  verdict: left alone";
const char* const kSiteInText = "  patch site: 0x00748745 in the image, section .text, holds 8B 44 24 04";

struct Case {
    const char* name;
    Layout layout;
    std::vector<std::string> lines;
};

std::vector<Case> cases() {
    Layout relocated_site = test_program::owning_sites(0x00824570);
    relocated_site.sections = {{".text", 0x1000, 0x107000, 0x107000}, {".text", 0x448000, 0x1000, 0x1000}};
    relocated_site = with_probe_byte(at_base(relocated_site, 0x00300000, 0x00450000), 0xE9);

    Layout probe_below_base = test_program::owning_sites(0x0082457C);
    probe_below_base.sections = {{".text", 0x248000, 0x1000, 0x1000}};
    probe_below_base = at_base(probe_below_base, 0x00500000, 0x00250000);

    Layout zero_filled = test_program::owning_sites(0x004014B0, ".bss");
    zero_filled.sections[1].raw_size = 0;

    Layout beyond_sections = test_program::owning_sites(0x004014B0);
    beyond_sections.sections.pop_back();

    Layout page_rounded = test_program::owning_sites(0x004014B0);
    page_rounded.size_of_image = 0x00348746;

    Layout small_image = test_program::owning_sites(0x005C1E70);
    small_image.sections.pop_back();
    small_image.size_of_image = 0x00010000;

    Layout aslr = test_program::owning_sites(0x004014B0);
    aslr.dynamic_base = true;

    return {
        {"ProbeRowWithNearJump",
         with_probe_byte(test_program::owning_sites(0x00824570), 0xE9),
         {"  build: S 1.0 U variant H, entry key 0x00824570", kSiteInText, kPatched}},
        {"ProbeRowWithOtherByte",
         with_probe_byte(test_program::owning_sites(0x008245BC), 0xE8),
         {"  build: S 1.0 E, entry key 0x008245BC", kSiteInText, kPatched}},
        {"RevisionRows",
         test_program::owning_sites(0x00C965AD),
         {"  build: I 1.0 U rev 0.4, entry key 0x00C965AD", kSiteInText, kPatched}},
        {"RevisionRowWithFirstNumber",
         test_program::owning_sites(0x00D0AF06),
         {"  build: E 1.1 U rev 2.0, entry key 0x00D0AF06", kSiteInText, kPatched}},
        {"AltRow",
         test_program::owning_sites(0x005C6FD0),
         {"  build: 3 1.1 alt, entry key 0x005C6FD0", kSiteInText, kPatched}},
        {"RowWithoutRegionOrAlt",
         test_program::owning_sites(0x00667C40),
         {"  build: V 1.1, entry key 0x00667C40", kSiteInText, kPatched}},
        {"UnknownKey",
         test_program::owning_sites(0x004014B0),
         {"  build: unknown, entry key 0x004014B0", kSiteInText, kPatched}},
        {"SiteBeyondTheImageAtHome",
         small_image,
         {"  build: 3 1.0, entry key 0x005C1E70",
          "  patch site: 0x00748745 outside the image 0x00400000-0x00410000", kLeftAlone}},
        {"SiteBelowAHigherBase",
         at_base(test_program::owning_sites(0x008252FC), 0x00800000, 0x00350000),
         {"  build: S 1.1 U, entry key 0x008252FC",
          "  patch site: 0x00748745 outside the image 0x00800000-0x00B50000", kLeftAlone}},
        {"LowerBaseWhoseImageHoldsBothSites",
         relocated_site,
         {"  build: S 1.0 U variant H, entry key 0x00824570", kSiteInText, kPatched}},
        {"ProbeSiteBelowTheImageGivesNoMark",
         with_probe_byte(probe_below_base, 0xE9),
         {"  build: S 1.0 U, entry key 0x0082457C", kSiteInText, kPatched}},
        {"SiteInAnotherSection",
         test_program::owning_sites(0x004014B0, ".data"),
         {"  build: unknown, entry key 0x004014B0",
          "  patch site: 0x00748745 in the image, section .data, holds 8B 44 24 04", kPatched}},
        {"SiteInZeroFilledSpace",
         zero_filled,
         {"  build: unknown, entry key 0x004014B0",
          "  patch site: 0x00748745 in the image, section .bss, holds 00 00 00 00", kPatched}},
        {"SiteInTheImageButNoSection",
         beyond_sections,
         {"  build: unknown, entry key 0x004014B0",
          "  patch site: 0x00748745 in the image, section none, holds 00 00 00 00", kPatched}},
        // The loader maps whole pages, so the image reaches the end of the
        // page in which SizeOfImage ends, as the plugin sees it.
        {"ImageSizeEndingInTheSitesPage",
         page_rounded,
         {"  build: unknown, entry key 0x004014B0",
          "  patch site: 0x00748745 in the image, section .text, holds 8B 44 24 04", kPatched}},
        {"ProgramThatAllowsAslr",
         aslr,
         {"  build: unknown, entry key 0x004014B0", kSiteInText, kPatched,
          "  note: it allows ASLR, so it may load away from 0x00400000 and be left alone"}},
    };
}

std::vector<std::string> report_lines(const std::wstring& path, bool* checked = nullptr) {
    const check::ProgramReport report = check::check_program(path);
    if (checked != nullptr) {
        *checked = report.checked;
    }
    std::vector<std::string> lines;
    for (const std::wstring& line : report.lines) {
        lines.push_back(utf8(line));
    }
    return lines;
}

TEST(Report, OfEachProgramGivesItsBuildSiteAndVerdict) {
    const ScratchFolder folder;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = test_program::file_bytes(c.layout);
        const std::wstring path = folder.write(L"program.exe", bytes);
        bool checked = false;
        EXPECT_EQ(report_lines(path, &checked), c.lines);
        EXPECT_TRUE(checked);
        EXPECT_EQ(read_file(path), bytes) << "the check changed the file";
    }
}

// Linkers place the NT headers behind DOS stubs of many sizes.
TEST(Report, FindsTheHeadersWhereverTheDosHeaderPutsThem) {
    const ScratchFolder folder;
    for (const std::int32_t e_lfanew : {0x40, 0x80, 0xC8, 0xE8, 0x100, 0x118, 0x180, 0x200, 0x3F8}) {
        for (const bool known : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "e_lfanew 0x" << std::hex << e_lfanew << (known ? " known" : " unknown"));
            Layout layout =
                with_probe_byte(test_program::owning_sites(known ? 0x008245B0 : 0x008245B4), 0xE9);
            layout.e_lfanew = e_lfanew;
            const std::wstring path = folder.write(L"program.exe", test_program::file_bytes(layout));
            EXPECT_EQ(report_lines(path),
                      (std::vector<std::string>{known ? "  build: S 1.0 E variant H, entry key 0x008245B0"
                                                      : "  build: unknown, entry key 0x008245B4",
                                                kSiteInText, kPatched}));
        }
    }
}

TEST(Report, OfAFileThatIsNoGameProgramGivesOneErrorLine) {
    const ScratchFolder folder;
    const std::vector<std::uint8_t> good = test_program::file_bytes(test_program::owning_sites(0x00824570));

    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 0x90);
    std::vector<std::uint8_t> headers_past_end = good;
    reinterpret_cast<IMAGE_DOS_HEADER*>(headers_past_end.data())->e_lfanew = 0x00100000;
    const std::string text = "This is not a program.\r\n";
    Layout sixty_four_bit = test_program::owning_sites(0x00824570);
    sixty_four_bit.sixty_four_bit = true;
    Layout dll = test_program::owning_sites(0x00824570);
    dll.dll = true;

    struct Bad {
        const char* name;
        std::wstring path;
        std::string line;
    };
    CreateDirectoryW(folder.file(L"folder.exe").c_str(), nullptr);
    const Bad bad[] = {
        {"empty", folder.write(L"empty.exe", {}), "  error: not a Windows program"},
        {"truncated header", folder.write(L"truncated.exe", truncated), "  error: not a Windows program"},
        {"headers past the end", folder.write(L"past.exe", headers_past_end),
         "  error: not a Windows program"},
        {"text", folder.write(L"text.exe", std::vector<std::uint8_t>(text.begin(), text.end())),
         "  error: not a Windows program"},
        {"64-bit", folder.write(L"x64.exe", test_program::file_bytes(sixty_four_bit)),
         "  error: a 64-bit program; Vasperine.asi is for 32-bit games"},
        {"DLL", folder.write(L"library.dll", test_program::file_bytes(dll)), "  error: a DLL, not a program"},
        {"missing", folder.file(L"missing.exe"), "  error: cannot be opened: File not found."},
        {"folder", folder.file(L"folder.exe"), "  error: a folder, not a program file"},
    };
    for (const Bad& file : bad) {
        SCOPED_TRACE(file.name);
        const std::vector<std::uint8_t> before = read_file(file.path);
        bool checked = true;
        EXPECT_EQ(report_lines(file.path, &checked), std::vector<std::string>{file.line});
        EXPECT_FALSE(checked);
        EXPECT_EQ(read_file(file.path), before);
    }
}

// The platform's loader would look for "name.dll" when given a name
// without an extension; the check reads the file as named.
TEST(Report, ReadsAProgramFileWithoutExtension) {
    const ScratchFolder folder;
    const std::wstring path =
        folder.write(L"game", test_program::file_bytes(test_program::owning_sites(0x00D0D011)));
    folder.write(L"game.dll", test_program::file_bytes(test_program::owning_sites(0x004014B0)));
    EXPECT_EQ(report_lines(path), (std::vector<std::string>{"  build: I 1.0 U rev 0.7, entry key 0x00D0D011",
                                                            kSiteInText, kPatched}));
}

// A running game keeps its program file open and mapped; the check reads
// it all the same, and the game's hold on it stays as it was.
TEST(Report, ReadsAProgramThatIsRunning) {
    wchar_t own[MAX_PATH];
    ASSERT_NE(GetModuleFileNameW(nullptr, own, MAX_PATH), 0U);
    HANDLE held = CreateFileW(own, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    bool checked = false;
    const std::vector<std::string> lines = report_lines(own, &checked);
    CloseHandle(held);
    EXPECT_TRUE(checked);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("  build: unknown, entry key 0x", 0), 0U) << lines[0];
}

}  // namespace
