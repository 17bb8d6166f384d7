// What the check reports for program files of the test's own making, one
// file per case, compared line for line with what a player sees.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "check/folder/program_check.h"
#include "check/platform/error_codes.h"
#include "check/platform/file_reader.h"
#include "check/program/program_file.h"
#include "check/words/program_lines.h"
#include "tests/check/scratch_folder.h"
#include "tests/check/test_program.h"

namespace {

using test_program::at_base;
using test_program::Layout;
using test_program::with_probe_byte;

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

    Layout aslr_at_other_base = relocated_site;
    aslr_at_other_base.dynamic_base = true;

    Layout aslr_without_relocations = aslr;
    aslr_without_relocations.relocs_stripped = true;

    Layout odd_image_size = small_image;
    odd_image_size.size_of_image = 0x00010001;

    Layout long_section_name = test_program::owning_sites(0x004014B0, "PAGEDATA");
    // A crafted name: a delete, bytes beyond ASCII and a line end.
    Layout unprintable_section_name = test_program::owning_sites(0x004014B0, "a\x7F\x85\xE2\n\x1B");

    // A section whose file data runs on past its virtual size: its extent
    // is the virtual size, and the site lies beyond it.
    Layout short_virtual_size = test_program::owning_sites(0x004014B0);
    short_virtual_size.sections[1] = {".data", 0x347000, 0x100, 0x2000};

    // A zero-filled section whose extent ends exactly at the site: the
    // site lies past it.
    Layout ending_at_site = test_program::owning_sites(0x004014B0, ".bss");
    ending_at_site.sections[1] = {".bss", 0x347000, 0x1745, 0};

    // Sections that the platform maps without read access: the plugin
    // opens the bytes before it reads or writes them, so what counts is
    // what the file lays out there.
    Layout execute_only = with_probe_byte(test_program::owning_sites(0x00824570), 0xE9);
    execute_only.sections[0].characteristics = IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE;
    execute_only.sections[1].characteristics = IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE;
    // A section whose file data ends before the site: the rest of it is
    // zero, whatever the file holds next.
    Layout short_raw_data = test_program::owning_sites(0x004014B0, ".bss");
    short_raw_data.sections[1].raw_size = 0x200;
    short_raw_data.sections.push_back({".data", 0x349000, 0x1000, 0x1000});
    short_raw_data.placed.push_back({0x00749545, {0xCC, 0xCC, 0xCC, 0xCC}});

    Layout no_access = test_program::owning_sites(0x004014B0);
    no_access.sections[1].characteristics = IMAGE_SCN_CNT_INITIALIZED_DATA;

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
        {"ProgramThatAllowsAslrAtAnotherBase",
         aslr_at_other_base,
         {"  build: S 1.0 U variant H, entry key 0x00824570", kSiteInText, kPatched,
          "  note: it allows ASLR, so it may load away from 0x00300000 and be left alone"}},
        {"ProgramThatAllowsAslrButHasNoRelocations",
         aslr_without_relocations,
         {"  build: unknown, entry key 0x004014B0", kSiteInText, kPatched}},
        // The range shown is the one that decides: whole pages.
        {"ImageSizeOfNoWholePage",
         odd_image_size,
         {"  build: 3 1.0, entry key 0x005C1E70",
          "  patch site: 0x00748745 outside the image 0x00400000-0x00411000", kLeftAlone}},
        {"SectionNameOfEightCharacters",
         long_section_name,
         {"  build: unknown, entry key 0x004014B0",
          "  patch site: 0x00748745 in the image, section PAGEDATA, holds 8B 44 24 04", kPatched}},
        {"SectionNameWithUnprintableBytes",
         unprintable_section_name,
         {"  build: unknown, entry key 0x004014B0",
          "  patch site: 0x00748745 in the image, section a?????, holds 8B 44 24 04", kPatched}},
        {"SiteBeyondTheVirtualSizeOfASection",
         short_virtual_size,
         {"  build: unknown, entry key 0x004014B0",
          "  patch site: 0x00748745 in the image, section none, holds 00 00 00 00", kPatched}},
        {"SiteJustPastTheEndOfASection",
         ending_at_site,
         {"  build: unknown, entry key 0x004014B0",
          "  patch site: 0x00748745 in the image, section none, holds 00 00 00 00", kPatched}},
        {"SiteAndProbeInExecuteOnlySections",
         execute_only,
         {"  build: S 1.0 U variant H, entry key 0x00824570", kSiteInText, kPatched}},
        {"SiteBeyondTheFileDataOfItsSection",
         short_raw_data,
         {"  build: unknown, entry key 0x004014B0",
          "  patch site: 0x00748745 in the image, section .bss, holds 00 00 00 00", kPatched}},
        {"SiteInASectionWithoutAccess",
         no_access,
         {"  build: unknown, entry key 0x004014B0", kSiteInText, kPatched}},
    };
}

std::vector<std::string> report_lines(const std::wstring& path, bool* checked = nullptr) {
    const check::ProgramFacts report = check::check_program(path);
    if (checked != nullptr) {
        *checked = report.checked();
    }
    std::vector<std::string> lines;
    for (const std::wstring& line : check::program_lines(report)) {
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

// Crafted headers that the platform's mapper may take although Windows
// would not, or that put fields where a reading of the mapped view alone
// would find other bytes: every field shown is the file's own, and no read
// goes past what the file holds.
Layout with_headers_at(std::int32_t e_lfanew, std::uint32_t entry_key, std::uint32_t size_of_image) {
    Layout layout = test_program::owning_sites(entry_key);
    layout.e_lfanew = e_lfanew;
    layout.size_of_image = size_of_image;
    // The first section starts past the headers, in a page of its own that
    // holds bytes unlike the headers' fields.
    layout.sections[0] = {".text", 0x00012000, 0x6000, 0x6000};
    layout.placed.push_back({0x00412000, std::vector<std::uint8_t>(0x100, 0xCC)});
    if (size_of_image < 0x00349000) {
        layout.sections.pop_back();
    }
    return layout;
}

TEST(Report, TakesEveryFieldFromTheFilesOwnHeaders) {
    const ScratchFolder folder;
    for (const std::int32_t e_lfanew : {0xF00, 0xFFC, 0x9000}) {
        SCOPED_TRACE(testing::Message() << "e_lfanew 0x" << std::hex << e_lfanew);
        const std::wstring in_image = folder.write(
            L"in.exe", test_program::file_bytes(with_headers_at(e_lfanew, 0x00401000, 0x00350000)));
        EXPECT_EQ(report_lines(in_image), (std::vector<std::string>{"  build: unknown, entry key 0x00401000",
                                                                    kSiteInText, kPatched}));
        const std::wstring small = folder.write(
            L"small.exe", test_program::file_bytes(with_headers_at(e_lfanew, 0x00401000, 0x00020000)));
        EXPECT_EQ(report_lines(small),
                  (std::vector<std::string>{
                      "  build: unknown, entry key 0x00401000",
                      "  patch site: 0x00748745 outside the image 0x00400000-0x00420000", kLeftAlone}));
    }
}

template <typename T>
void put(std::vector<std::uint8_t>& file, std::size_t offset, T value) {
    std::memcpy(file.data() + offset, &value, sizeof value);
}

TEST(Report, OfACraftedFileNamesTheCause) {
    const ScratchFolder folder;
    const Layout good = test_program::owning_sites(0x00824570);
    const std::size_t nt = static_cast<std::size_t>(good.e_lfanew);
    const std::size_t optional = nt + 4 + sizeof(IMAGE_FILE_HEADER);
    const std::size_t first_section = optional + sizeof(IMAGE_OPTIONAL_HEADER32);

    struct Crafted {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string line;
    };
    std::vector<Crafted> crafted;
    auto add = [&](const char* name, auto&& change, const std::string& line) {
        std::vector<std::uint8_t> bytes = test_program::file_bytes(good);
        change(bytes);
        crafted.push_back({name, bytes, line});
    };
    const std::string not_a_program = "  error: not a Windows program";
    add(
        "e_lfanew negative", [](auto& b) { put<std::int32_t>(b, 0x3C, -0x1000); }, not_a_program);
    add(
        "e_lfanew in the middle of the file", [](auto& b) { put<std::int32_t>(b, 0x3C, 0x1000); },
        not_a_program);
    add(
        "section over the headers",
        [&](auto& b) {
            put<std::uint32_t>(b, first_section + offsetof(IMAGE_SECTION_HEADER, VirtualAddress), 0);
        },
        not_a_program);
    add(
        "section starting below SizeOfHeaders",
        [&](auto& b) {
            put<std::uint32_t>(b, first_section + offsetof(IMAGE_SECTION_HEADER, VirtualAddress), 0x100);
        },
        not_a_program);
    add(
        "section table past SizeOfHeaders",
        [&](auto& b) {
            put<std::uint32_t>(b, optional + offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfHeaders), 0x100);
        },
        not_a_program);
    add(
        "SizeOfHeaders past the end of the file",
        [&](auto& b) {
            put<std::uint32_t>(b, optional + offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfHeaders), 0x00200000);
        },
        not_a_program);
    add(
        "no optional header",
        [&](auto& b) {
            put<std::uint16_t>(b, nt + 4 + offsetof(IMAGE_FILE_HEADER, SizeOfOptionalHeader), 0);
        },
        not_a_program);
    add(
        "another processor", [&](auto& b) { put<std::uint16_t>(b, nt + 4, IMAGE_FILE_MACHINE_ARMNT); },
        "  error: a program for another kind of processor; Vasperine.asi is for 32-bit x86 games");
    for (const std::uint32_t base : {0xFFC00000U, 0U}) {
        // Ending exactly at 4 GB, and with a size that ends there only once
        // it is rounded up to a whole page, past what 32 bits hold.
        add(
            base == 0 ? "image size rounding up to 4 GB" : "image ending exactly at 4 GB",
            [&](auto& b) {
                put<std::uint32_t>(b, optional + offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase), base);
                put<std::uint32_t>(b, optional + offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfImage),
                                   0U - base - (base == 0 ? 0xFFF : 0));
            },
            "  error: not a Windows program: its image would end past 4 GB");
    }
    add(
        "image past 4 GB",
        [&](auto& b) {
            put<std::uint32_t>(b, optional + offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase), 0xFFFF0000);
            put<std::uint32_t>(b, optional + offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfImage), 0x00760000);
        },
        "  error: not a Windows program: its image would end past 4 GB");
    // Fields that the check takes but the platform's mapper refuses, with
    // ERROR_BAD_EXE_FORMAT: no program, not a file that cannot be opened.
    add(
        "section alignment below a page and the file alignment",
        [&](auto& b) {
            put<std::uint32_t>(b, optional + offsetof(IMAGE_OPTIONAL_HEADER32, SectionAlignment), 0x100);
        },
        not_a_program);
    add(
        "a section's address off the section alignment",
        [&](auto& b) {
            put<std::uint32_t>(b, first_section + offsetof(IMAGE_SECTION_HEADER, VirtualAddress), 0x1234);
        },
        not_a_program);
    // NT headers near the end of the first page, whose section table runs
    // on into the first section as the mapper lays it out.
    for (const std::int32_t e_lfanew : {0xF00, 0xFFC}) {
        Layout over_first_section = test_program::owning_sites(0x00401000);
        over_first_section.e_lfanew = e_lfanew;
        crafted.push_back({"NT headers over the first section", test_program::file_bytes(over_first_section),
                           not_a_program});
    }
    for (std::size_t i = 0; i < crafted.size(); ++i) {
        const Crafted& file = crafted[i];
        SCOPED_TRACE(file.name);
        const std::wstring path = folder.write(L"crafted-" + std::to_wstring(i) + L".exe", file.bytes);
        bool checked = true;
        EXPECT_EQ(report_lines(path, &checked), std::vector<std::string>{file.line});
        EXPECT_FALSE(checked);
        EXPECT_EQ(read_file(path), file.bytes);
    }
}

// The sections of a file that the test's writer made from `layout`.
IMAGE_SECTION_HEADER* section_table(std::vector<std::uint8_t>& file, const Layout& layout) {
    return reinterpret_cast<IMAGE_SECTION_HEADER*>(
        file.data() + layout.e_lfanew + 4 + sizeof(IMAGE_FILE_HEADER) + sizeof(IMAGE_OPTIONAL_HEADER32));
}

// Section tables that no linker writes but the platform's loader lays out
// all the same, by rules of its own: a raw-data pointer inside a block of
// 0x200 bytes, raw data that ends inside the site or before or after the
// end of its block, sections laid over one another. The bytes shown are
// those of the platform's own mapping of the same file, with the section
// that lies there last.
TEST(Report, ShowsTheBytesAndTheSectionThatThePlatformMaps) {
    // The site's section holds bytes that differ at every offset, and the
    // file goes on with more of them after it.
    Layout layout = test_program::owning_sites(0x004014B0, ".site");
    layout.sections.push_back({".after", 0x349000, 0x1000, 0x1000});
    std::vector<std::uint8_t> pattern(0x2000);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        pattern[i] = static_cast<std::uint8_t>(i * 7 + i / 0x100 + 1);
    }
    layout.placed = {{0x00748000, pattern}};
    std::vector<std::uint8_t> good = test_program::file_bytes(layout);
    const DWORD site_data = section_table(good, layout)[1].PointerToRawData;

    struct Crafted {
        const char* name;
        void (*change)(std::vector<std::uint8_t>& file, IMAGE_SECTION_HEADER* sections, DWORD site_data);
        const char* section;
    };
    const Crafted crafted[] = {
        {"raw-data pointer 0x10 into its block",
         [](auto&, IMAGE_SECTION_HEADER* sections, DWORD) { sections[1].PointerToRawData += 0x10; }, ".site"},
        {"raw-data pointer 0x1F0 into its block, raw data to that block's end",
         [](auto&, IMAGE_SECTION_HEADER* sections, DWORD) {
             sections[1].PointerToRawData += 0x1F0;
             sections[1].SizeOfRawData = 0x610;
         },
         ".site"},
        {"raw data ending inside the site",
         [](auto&, IMAGE_SECTION_HEADER* sections, DWORD) { sections[1].SizeOfRawData = 0x746; }, ".site"},
        {"raw data ending just before the site's block",
         [](auto&, IMAGE_SECTION_HEADER* sections, DWORD) { sections[1].SizeOfRawData = 0x5FF; }, ".site"},
        {"raw data ending in the block before the site's, off a block's start",
         [](auto&, IMAGE_SECTION_HEADER* sections, DWORD) {
             sections[1].PointerToRawData += 0x100;
             sections[1].SizeOfRawData = 0x500;
         },
         ".site"},
        {"raw data longer than the virtual size",
         [](auto&, IMAGE_SECTION_HEADER* sections, DWORD) { sections[1].Misc.VirtualSize = 0x700; }, "none"},
        {"a later section over the site's, with bytes of its own",
         [](auto& file, IMAGE_SECTION_HEADER* sections, DWORD data) {
             sections[2].VirtualAddress = sections[1].VirtualAddress;
             std::memcpy(sections[2].Name, ".over\0\0", 8);
             std::memset(file.data() + data + 0x1000, 0x5A, 0x1000);
         },
         ".over"},
        {"a later section over the site's, whose raw data ends before the site",
         [](auto&, IMAGE_SECTION_HEADER* sections, DWORD) {
             sections[2].VirtualAddress = sections[1].VirtualAddress;
             sections[2].SizeOfRawData = 0x200;
             std::memcpy(sections[2].Name, ".over\0\0", 8);
         },
         ".over"},
        {"a later section over the site's page, whose extent ends before the site",
         [](auto&, IMAGE_SECTION_HEADER* sections, DWORD) {
             sections[2].VirtualAddress = sections[1].VirtualAddress;
             sections[2].Misc.VirtualSize = 0x100;
             sections[2].SizeOfRawData = 0x200;
         },
         ".site"},
        {"a section without raw data at a pointer off a block",
         [](auto&, IMAGE_SECTION_HEADER* sections, DWORD) {
             sections[1].PointerToRawData += 0x10;
             sections[1].SizeOfRawData = 0;
         },
         ".site"},
        {"a section with raw data at pointer 0",
         [](auto&, IMAGE_SECTION_HEADER* sections, DWORD) { sections[1].PointerToRawData = 0; }, ".site"},
        // Zero fills only to the end of the page where its file data ends:
        // the rest of its extent keeps the earlier section's bytes.
        {"a later section from the page before the site's, whose raw data ends in that page",
         [](auto&, IMAGE_SECTION_HEADER* sections, DWORD) {
             sections[2].VirtualAddress = sections[1].VirtualAddress - 0x1000;
             sections[2].Misc.VirtualSize = 0x2000;
             sections[2].SizeOfRawData = 0x200;
             std::memcpy(sections[2].Name, ".over\0\0", 8);
         },
         ".over"},
        {"a section table that ends exactly at SizeOfHeaders",
         [](auto& file, IMAGE_SECTION_HEADER* sections, DWORD) {
             auto* optional = reinterpret_cast<IMAGE_OPTIONAL_HEADER32*>(
                 reinterpret_cast<std::uint8_t*>(sections) - sizeof(IMAGE_OPTIONAL_HEADER32));
             const auto* header = reinterpret_cast<const IMAGE_FILE_HEADER*>(
                 reinterpret_cast<std::uint8_t*>(optional) - sizeof(IMAGE_FILE_HEADER));
             optional->SizeOfHeaders = static_cast<DWORD>(
                 reinterpret_cast<std::uint8_t*>(sections + header->NumberOfSections) - file.data());
         },
         ".site"},
    };
    const ScratchFolder folder;
    for (std::size_t i = 0; i < std::size(crafted); ++i) {
        const Crafted& c = crafted[i];
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = good;
        c.change(bytes, section_table(bytes, layout), site_data);
        const std::wstring path = folder.write(L"crafted-" + std::to_wstring(i) + L".exe", bytes);

        check::ProgramFile program;
        if (program.open(path).fault != check::FileFault::none) {
            ADD_FAILURE() << "the check refuses what the platform maps";
            continue;
        }
        const std::uintptr_t base = program.mapping().base();
        // Every byte of the image that the mapping lets the test read, as
        // the check reads it from the file.
        const std::uint32_t image_size = program.headers().mapped_size();
        for (std::uint32_t page = 0; page < image_size; page += 0x1000) {
            MEMORY_BASIC_INFORMATION region{};
            VirtualQuery(reinterpret_cast<const void*>(base + page), &region, sizeof region);
            if (region.State != MEM_COMMIT || (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)) != 0) {
                continue;
            }
            std::vector<std::uint8_t> read(0x1000);
            check::read_image_bytes(program.file(), program.headers(), page, read.data(), read.size());
            if (std::memcmp(read.data(), reinterpret_cast<const void*>(base + page), read.size()) != 0) {
                ADD_FAILURE() << "the page at RVA 0x" << std::hex << page << " differs from the mapping's";
                break;
            }
        }
        const auto* site = reinterpret_cast<const std::uint8_t*>(base + 0x348745);
        char held[16];
        std::snprintf(held, sizeof held, "%02X %02X %02X %02X", site[0], site[1], site[2], site[3]);
        EXPECT_EQ(report_lines(path),
                  (std::vector<std::string>{"  build: unknown, entry key 0x004014B0",
                                            std::string("  patch site: 0x00748745 in the image, section ") +
                                                c.section + ", holds " + held,
                                            kPatched}));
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
    Layout sixty_four_bit_dll = sixty_four_bit;
    sixty_four_bit_dll.dll = true;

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
        {"64-bit DLL", folder.write(L"library64.dll", test_program::file_bytes(sixty_four_bit_dll)),
         "  error: a DLL, not a program"},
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

// The rule behind it, for a loader that would look for "game.dll" where
// Wine's finds "game" anyway: a name without an extension gets a trailing
// dot, whatever dots its folders' names hold.
TEST(Report, GivesTheLoaderANameWithoutExtensionAsItIs) {
    struct Named {
        const wchar_t* path;
        const wchar_t* given;
    };
    const Named names[] = {
        {L"C:\\Games\\game", L"C:\\Games\\game."},
        {L"C:\\Games v1.2\\game", L"C:\\Games v1.2\\game."},
        {L"C:\\Games\\game.exe", L"C:\\Games\\game.exe"},
        {L"C:\\Games\\game.", L"C:\\Games\\game."},
    };
    for (const Named& n : names) {
        EXPECT_EQ(check::loader_path(n.path), n.given) << utf8(n.path);
    }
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

// The platform's loader gives a program of its own for some names, even
// for a full path elsewhere, as Wine does for its notepad.exe. Headers
// that begin alike, down to the DOS header, are still another file's.
TEST(Report, SaysWhenThePlatformMapsAProgramOfItsOwnByThatName) {
    wchar_t system[MAX_PATH];
    ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0U);
    const std::vector<std::uint8_t> own = read_file(std::wstring(system) + L"\\notepad.exe");
    ASSERT_GE(own.size(), sizeof(IMAGE_DOS_HEADER)) << "this system has no notepad.exe of its own";
    const auto own_dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(own.data());
    Layout layout = test_program::owning_sites(0x00D0D011);
    layout.e_lfanew = own_dos.e_lfanew;
    std::vector<std::uint8_t> bytes = test_program::file_bytes(layout);
    std::memcpy(bytes.data(), own.data(), sizeof own_dos);

    const ScratchFolder folder;
    bool checked = true;
    EXPECT_EQ(
        report_lines(folder.write(L"notepad.exe", bytes), &checked),
        std::vector<std::string>{
            "  error: this system maps a program of its own by that name instead; check a renamed copy"});
    EXPECT_FALSE(checked);
}

// A file replaced between the check's reading of its headers and the
// platform's mapping of it, as an updater or another mod's installer may:
// the two differ, and no program of the system's has its name.
class ReplacedWhileChecked : public check::ProgramFile {
public:
    ReplacedWhileChecked(const ScratchFolder& folder, std::wstring path, bool in_place)
        : folder_(folder), path_(std::move(path)), in_place_(in_place) {}

private:
    void headers_read() override {
        const std::vector<std::uint8_t> other =
            test_program::file_bytes(test_program::owning_sites(0x004014B0));
        if (in_place_) {
            // Written over while the check holds it open.
            HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            DWORD written = 0;
            EXPECT_NE(WriteFile(file, other.data(), static_cast<DWORD>(other.size()), &written, nullptr), 0);
            CloseHandle(file);
        } else {
            // Moved away, and another file moved into its place.
            const std::wstring other_path = folder_.write(L"new.exe", other);
            EXPECT_TRUE(MoveFileW(path_.c_str(), folder_.file(L"old.exe").c_str()) != 0 &&
                        MoveFileW(other_path.c_str(), path_.c_str()) != 0)
                << "error " << GetLastError();
        }
    }

    const ScratchFolder& folder_;
    std::wstring path_;
    bool in_place_;
};

TEST(Report, SaysWhenTheFileChangedWhileItWasChecked) {
    for (const bool in_place : {true, false}) {
        SCOPED_TRACE(in_place ? "written over" : "replaced by another file");
        const ScratchFolder folder;
        const std::wstring path =
            folder.write(L"program.exe", test_program::file_bytes(test_program::owning_sites(0x00D0D011)));
        ReplacedWhileChecked program(folder, path, in_place);
        const check::ProgramFacts report = check::check_program(program, path);
        const std::vector<std::wstring> lines = check::program_lines(report);
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_EQ(utf8(lines[0]), "  error: it changed while it was being checked; check it again");
        EXPECT_FALSE(report.checked());
    }
}

// The platform's mapping may fail for want of memory or address space,
// as for an image far larger than any free range of a 32-bit process:
// that says nothing of the file, so the check gives the platform's reason.
TEST(Report, SaysWhyThePlatformCouldNotMapAProgram) {
    Layout huge = test_program::owning_sites(0x00D0D011);
    huge.size_of_image = 0x7FF00000;
    huge.sections.push_back({".bss", 0x00350000, 0x7FF00000 - 0x00350000, 0,
                             IMAGE_SCN_CNT_UNINITIALIZED_DATA | IMAGE_SCN_MEM_READ});
    const ScratchFolder folder;
    bool checked = true;
    const std::vector<std::string> lines =
        report_lines(folder.write(L"huge.exe", test_program::file_bytes(huge)), &checked);
    EXPECT_EQ(lines, std::vector<std::string>{"  error: cannot be opened: " +
                                              utf8(check::platform_message(ERROR_NOT_ENOUGH_MEMORY))});
    EXPECT_FALSE(checked);
}

// Another program may hold the file: a launcher reading it, an updater
// about to replace it or writing it. The check reads it in every case it
// can, and otherwise says that it cannot be opened and why, never that it
// is no program.
TEST(Report, ReadsAProgramThatAnotherProgramHolds) {
    const ScratchFolder folder;
    const std::wstring path =
        folder.write(L"held.exe", test_program::file_bytes(test_program::owning_sites(0x00D0D011)));
    const std::vector<std::string> report = {"  build: I 1.0 U rev 0.7, entry key 0x00D0D011", kSiteInText,
                                             kPatched};
    struct Hold {
        const char* name;
        DWORD access;
        DWORD share;
        bool readable;
    };
    const Hold holds[] = {
        {"for reading, sharing all", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
         true},
        {"for deleting", GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
        {"for writing", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
         false},
        {"for reading alone", GENERIC_READ, 0, false},
    };
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.name);
        HANDLE held = CreateFileW(path.c_str(), hold.access, hold.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        bool checked = false;
        const std::vector<std::string> lines = report_lines(path, &checked);
        CloseHandle(held);
        if (hold.readable) {
            EXPECT_EQ(lines, report);
            EXPECT_TRUE(checked);
        } else {
            ASSERT_EQ(lines.size(), 1U);
            EXPECT_EQ(lines[0].rfind("  error: cannot be opened: ", 0), 0U) << lines[0];
            EXPECT_GT(lines[0].size(), std::string("  error: cannot be opened: ").size()) << lines[0];
            EXPECT_FALSE(checked);
        }
    }
}

// A file that grows after the check opened it, as one being written or
// downloaded: every read, whole, in parts or at an offset, stops at its
// size as it was then, so that a file that grows for ever holds nothing up.
TEST(Report, ReadsAFileThatGrowsNoFurtherThanItsSizeWhenOpened) {
    const ScratchFolder folder;
    constexpr std::size_t kPiece = check::ReadOnlyFile::kPieceSize;
    const std::size_t size = 2 * kPiece + 100;
    const std::wstring path = folder.write(L"growing.dll", std::vector<std::uint8_t>(size, 0x11));
    check::ReadOnlyFile file;
    unsigned long error = 0;
    ASSERT_TRUE(file.open(path, error)) << "error " << error;
    HANDLE writer = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const std::vector<std::uint8_t> more(2 * kPiece, 0x22);
    DWORD written = 0;
    ASSERT_NE(WriteFile(writer, more.data(), static_cast<DWORD>(more.size()), &written, nullptr), 0);
    CloseHandle(writer);

    std::vector<std::uint8_t> buffer(kPiece);
    const auto read_through = [&](std::uint64_t start, std::uint64_t end) {
        std::size_t total = 0;
        bool only_first_bytes = true;
        file.read_pieces(start, end, buffer.data(), [&](const std::uint8_t* bytes, std::size_t got) {
            total += got;
            only_first_bytes = only_first_bytes && std::count(bytes, bytes + got, 0x22) == 0;
            return true;
        });
        EXPECT_TRUE(only_first_bytes);
        return total;
    };
    EXPECT_EQ(file.size(), size);
    EXPECT_EQ(read_through(0, UINT64_MAX), size);
    EXPECT_EQ(read_through(kPiece, size + kPiece), size - kPiece);
    EXPECT_EQ(read_through(size, size + kPiece), 0U);
    std::size_t whole = 0;
    file.read_pieces(buffer.data(), [&](const std::uint8_t*, std::size_t got) {
        whole += got;
        return true;
    });
    EXPECT_EQ(whole, size);
    EXPECT_EQ(file.read_at(size - 10, buffer.data(), 20), 10U);
    EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + 10, 0x11), 10);
    EXPECT_EQ(file.read_at(size, buffer.data(), 20), 0U);
    EXPECT_EQ(file.read_at(size + 5, buffer.data(), 20), 0U);
}

// The platform's loader maps no file whose full path has MAX_PATH
// characters or more; the check says so rather than call it no program.
TEST(Report, SaysWhenAPathIsTooLongForTheLoader) {
    const ScratchFolder folder;
    const std::vector<std::uint8_t> program =
        test_program::file_bytes(test_program::owning_sites(0x00D0D011));
    for (const std::size_t length : {std::size_t{MAX_PATH - 1}, std::size_t{MAX_PATH}, std::size_t{300}}) {
        SCOPED_TRACE(testing::Message() << "a path of " << length << " characters");
        std::wstring sub = folder.path() + L"\\";
        const std::wstring name = L"\\game.exe";
        sub += std::wstring(length - sub.size() - name.size(), L'd');
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + sub).c_str(), nullptr));
        const std::wstring path = sub + name;
        ASSERT_EQ(path.size(), length);
        HANDLE out =
            CreateFileW((L"\\\\?\\" + path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(out, program.data(), static_cast<DWORD>(program.size()), &written, nullptr);
        CloseHandle(out);
        EXPECT_EQ(
            report_lines(path),
            length < MAX_PATH
                ? (std::vector<std::string>{"  build: I 1.0 U rev 0.7, entry key 0x00D0D011", kSiteInText,
                                            kPatched})
                : std::vector<std::string>{
                      "  error: cannot be opened: its path has 260 characters or more, too long for the "
                      "system's loader; move it to a shorter path"});
        DeleteFileW((L"\\\\?\\" + path).c_str());
        RemoveDirectoryW((L"\\\\?\\" + sub).c_str());
    }
}

}  // namespace
