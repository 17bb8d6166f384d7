// What the check tells of a game while it runs, for the tests' own running
// host in folders laid out like a game's: the plugin loaded through the
// tests' loader or not, a loader that the platform replaced with a DLL of
// its own, a host whose image lies away from the patch site, two copies,
// and, through a stand-in for the platform, a process that refuses to be
// read and one that ends while it is read. Every case also tells that the
// check left the host's memory as it was and that the host ends normally.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "check/folder/folder_report.h"
#include "check/platform/numbers.h"
#include "check/program/program_file.h"
#include "check/running/running_block.h"
#include "tests/check/check_process.h"
#include "tests/check/running_game.h"
#include "tests/check/scratch_folder.h"
#include "tests/check/test_program.h"

namespace {

using Lines = std::vector<std::string>;

// How the check reaches the platform in a case.
enum class Seam : std::uint8_t {
    none,
    refused,            // the process cannot be opened: access denied
    refused_otherwise,  // the process cannot be opened for another reason
    gone,               // the process has gone by the time it is opened
    ended_before_open,  // the process has ended, though the test still holds it, when it is opened
    ends_when_listed,   // the process ends as its modules are listed
    ends_when_read,     // the process ends as its memory is first read
    site_unreadable,    // the patch site alone cannot be read
};

constexpr unsigned long kOtherOpenError = ERROR_NOT_ENOUGH_MEMORY;
constexpr std::uintptr_t kPatchSite = 0x00748745;

// The platform, with one call standing in for what a real game cannot be
// made to do here.
class StandIn : public check::ProcessPlatform {
public:
    StandIn(Seam seam, RunningGame& game) : seam_(seam), game_(game) {}

    check::ProcessHandle open(std::uint32_t id, unsigned long& error) const override {
        if (seam_ == Seam::ended_before_open) {
            game_.end();
        }
        if (seam_ == Seam::refused || seam_ == Seam::refused_otherwise || seam_ == Seam::gone) {
            error = seam_ == Seam::refused ? ERROR_ACCESS_DENIED
                    : seam_ == Seam::gone  ? ERROR_INVALID_PARAMETER
                                           : kOtherOpenError;
            return nullptr;
        }
        return ProcessPlatform::open(id, error);
    }

    bool modules(std::uint32_t id, std::vector<check::ModuleEntry>& found,
                 unsigned long& error) const override {
        if (seam_ == Seam::ends_when_listed) {
            game_.end();
        }
        return ProcessPlatform::modules(id, found, error);
    }

    bool read(check::ProcessHandle process, std::uintptr_t address, void* out, std::size_t size,
              unsigned long& error) const override {
        if (seam_ == Seam::ends_when_read) {
            game_.end();
        }
        if (seam_ == Seam::site_unreadable && address == kPatchSite) {
            error = ERROR_PARTIAL_COPY;
            return false;
        }
        return ProcessPlatform::read(process, address, out, size, error);
    }

private:
    Seam seam_;
    RunningGame& game_;
};

const char kPlugin[] = "VASPERINE_PLUGIN";
const char kOtherPlugin[] = "VASPERINE_OTHER_PLUGIN";  // a renamed copy of another version
const char kNotAPlugin[] = "VASPERINE_EMPTY_DLL";

struct Placed {
    const char* variable;  // the build file
    const wchar_t* name;   // its name in the game's folder
};

struct Case {
    const char* what;
    const char* host;  // the host's build file
    bool away_from_site;
    bool sixty_four_bit_loader;  // a 64-bit loader in the folder too, which no 32-bit game loads
    Seam seam;
    std::vector<Placed> files;
    Lines lines;  // after the first, none for no block; "{image}" stands for the host's image range
};

const std::string kPatched = "  patch site: 0x00748745 in the main image, holds 14 30 B4 00: patched";
const std::string kNotPatched = "  patch site: 0x00748745 in the main image, holds 00 00 00 00: not patched";
const std::string kLoaderHere = "  loader: asi_loader.dll, loaded from this folder";
const std::string kLoaded = "  plugin: Vasperine.asi, loaded";
const Placed kLoader{"VASPERINE_ASI_LOADER", L"asi_loader.dll"};
const Placed kCopy{kPlugin, L"Vasperine.asi"};

const Case kCases[] = {
    {"the plugin loaded and the site patched",
     "VASPERINE_RUNNING_HOST",
     false,
     false,
     Seam::none,
     {kLoader, kCopy},
     {kLoaded, kLoaderHere, kPatched}},
    {"no copy in the folder",
     "VASPERINE_RUNNING_HOST",
     false,
     false,
     Seam::none,
     {kLoader},
     {"  plugin: not loaded", kLoaderHere, kNotPatched}},
    // Under Wine a DLL of a name that Wine has one of is Wine's own unless
    // set otherwise: its module's path still reads as the folder's.
    {"the platform's own DLL in the loader's place",
     "VASPERINE_RUNNING_HOST_DINPUT8",
     false,
     false,
     Seam::none,
     {{"VASPERINE_ASI_LOADER", L"dinput8.dll"}, kCopy},
     {"  plugin: not loaded",
      "  loader: dinput8.dll, not this folder's file: the process loaded another DLL of that name",
      kNotPatched}},
    {"a host whose image lies elsewhere",
     "VASPERINE_RUNNING_HOST_ELSEWHERE",
     true,
     false,
     Seam::none,
     {kLoader, kCopy},
     {kLoaded, kLoaderHere, "  patch site: 0x00748745 outside the main image {image}: left alone"}},
    {"two copies loaded, a .asi file that is none, and a 64-bit loader",
     "VASPERINE_RUNNING_HOST",
     false,
     true,
     Seam::none,
     {kLoader, kCopy, {kOtherPlugin, L"other.asi"}, {kNotAPlugin, L"extra.asi"}},
     {"  plugin: other.asi, loaded", kLoaded, kLoaderHere, kPatched}},
    {"access denied",
     "VASPERINE_RUNNING_HOST",
     false,
     false,
     Seam::refused,
     {kLoader, kCopy},
     {"  error: cannot be read: it runs as administrator; run vasperine-check as administrator too"}},
    {"cannot be opened otherwise",
     "VASPERINE_RUNNING_HOST",
     false,
     false,
     Seam::refused_otherwise,
     {kLoader, kCopy},
     {"  error: cannot be read: {other error}"}},
    // The platform tells a process id that names no process by this error.
    {"it has gone when it is opened",
     "VASPERINE_RUNNING_HOST",
     false,
     false,
     Seam::gone,
     {kLoader, kCopy},
     {}},
    {"it has ended when it is opened",
     "VASPERINE_RUNNING_HOST",
     false,
     false,
     Seam::ended_before_open,
     {kLoader, kCopy},
     {}},
    {"it ends as its modules are listed",
     "VASPERINE_RUNNING_HOST",
     false,
     false,
     Seam::ends_when_listed,
     {kLoader, kCopy},
     {"  error: it ended while it was being read"}},
    {"it ends as its memory is read",
     "VASPERINE_RUNNING_HOST",
     false,
     false,
     Seam::ends_when_read,
     {kLoader, kCopy},
     {"  error: it ended while it was being read"}},
    {"the patch site cannot be read",
     "VASPERINE_RUNNING_HOST",
     false,
     false,
     Seam::site_unreadable,
     {kLoader, kCopy},
     {kLoaded, kLoaderHere, "  patch site: 0x00748745 in the main image, cannot be read"}},
};

void copy_into(const ScratchFolder& folder, const Placed& file) {
    ASSERT_NE(CopyFileW(build_file(file.variable).c_str(), folder.file(file.name).c_str(), FALSE), 0)
        << file.variable;
}

std::string hex32(std::uint32_t value) {
    return "0x" + utf8(check::hex(value, 8));
}

void replace(std::string& line, const std::string& mark, const std::string& with) {
    if (const std::size_t at = line.find(mark); at != std::string::npos) {
        line.replace(at, mark.size(), with);
    }
}

Lines utf8_lines(const std::vector<std::wstring>& lines) {
    Lines all;
    for (const std::wstring& line : lines) {
        all.push_back(utf8(line));
    }
    return all;
}

TEST(RunningGame, EachCaseGetsItsWholeBlockAndTheGameIsLeftAsItWas) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder folder(L"vasperine-running");
        copy_into(folder, {c.host, L"game.exe"});
        for (const Placed& file : c.files) {
            copy_into(folder, file);
        }
        if (c.sixty_four_bit_loader) {
            test_program::Layout layout = test_program::owning_sites(0x004014B0);
            layout.dll = true;
            layout.sixty_four_bit = true;
            layout.placed.push_back({0x00401100, {'*', '.', 'a', 's', 'i', 0}});
            folder.write(L"loader64.dll", test_program::file_bytes(layout));
        }
        const std::wstring program = check::full_path_of(folder.file(L"game.exe"));
        RunningGame game(program, folder.path(), c.away_from_site);
        ASSERT_TRUE(game.ready()) << "the host did not start";
        EXPECT_EQ(game.owns_sites(), !c.away_from_site);

        const GameMemory before = memory_of(game);
        StandIn platform(c.seam, game);
        check::GameFolders folders;
        const Lines block = utf8_lines(check::running_blocks({{L"game.exe", program}}, folders, platform));

        Lines expected;
        if (!c.lines.empty()) {
            expected.push_back("game.exe, running as process " + std::to_string(game.id()));
        }
        for (std::string line : c.lines) {
            const std::uint32_t end = game.image_base() + ((game.image_size() + 0xFFF) & ~0xFFFU);
            replace(line, "{image}", hex32(game.image_base()) + "-" + hex32(end));
            replace(line, "{other error}", utf8(check::platform_message(kOtherOpenError)));
            expected.push_back(line);
        }
        EXPECT_EQ(block, expected);
        const bool ended_in_the_check = c.seam == Seam::ends_when_listed || c.seam == Seam::ends_when_read ||
                                        c.seam == Seam::ended_before_open;
        if (!ended_in_the_check) {
            EXPECT_EQ(memory_of(game), before) << "the check changed the game's memory";
        }
        EXPECT_TRUE(game.end()) << "the host did not end normally";
    }
}

// As players start it: the check named, by their paths, a program of the
// same name in another folder that is not running, which brings no block
// though it comes first, and the running program; the check's own process
// never brings one.
TEST(RunningGame, TheCheckNamedTheRunningProgramByItsPath) {
    const ScratchFolder folder(L"vasperine-running");
    const ScratchFolder idle(L"vasperine-idle");
    copy_into(folder, {"VASPERINE_RUNNING_HOST", L"game.exe"});
    copy_into(folder, kLoader);
    copy_into(folder, kCopy);
    copy_into(idle, {"VASPERINE_RUNNING_HOST", L"game.exe"});
    RunningGame game(folder.file(L"game.exe"), folder.path());
    ASSERT_TRUE(game.ready());
    const GameMemory before = memory_of(game);

    const std::wstring named = folder.file(L"game.exe");
    const Finished run =
        run_program(build_file("VASPERINE_CHECK"), {idle.file(L"game.exe"), named}, idle.path());
    EXPECT_EQ(run.exit_code, 0U);
    const Lines lines = output_lines(run.output);
    const Lines expected{utf8(named) + ", running as process " + std::to_string(game.id()), kLoaded,
                         kLoaderHere, kPatched};
    ASSERT_GE(lines.size(), expected.size()) << run.output;
    EXPECT_EQ(Lines(lines.end() - static_cast<std::ptrdiff_t>(expected.size()), lines.end()), expected)
        << run.output;
    std::size_t blocks = 0;
    for (const std::string& line : lines) {
        blocks += line.find(", running as process ") != std::string::npos ? 1U : 0U;
    }
    EXPECT_EQ(blocks, 1U) << run.output;
    EXPECT_EQ(memory_of(game), before);

    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    // Other runs of the tests' program may be running now, and have blocks.
    check::GameFolders folders;
    const std::string own_block = ", running as process " + std::to_string(GetCurrentProcessId());
    for (const std::string& line : utf8_lines(check::running_blocks({{L"check_tests.exe", own}}, folders))) {
        EXPECT_FALSE(line.size() >= own_block.size() &&
                     line.compare(line.size() - own_block.size(), own_block.size(), own_block) == 0)
            << line;
    }
    EXPECT_TRUE(game.end());
}

}  // namespace
