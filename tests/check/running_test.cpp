// What the check tells of a game while it runs, for the tests' own running
// host in folders laid out like a game's: the plugin loaded through the
// tests' loader or not, a loader that the platform replaced with a DLL of
// its own, a host whose image lies away from the patch site, two copies,
// files replaced after they were loaded, a folder whose paths run past
// MAX_PATH, a host that refuses to be read and one created suspended;
// and, through a stand-in for the platform, processes that refuse, end at
// a chosen call or answer as a process that is ending does. Every case
// also tells that the check left the host's memory as it was and that the
// host ends normally.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/folder/folder_report.h"
#include "check/platform/error_codes.h"
#include "check/platform/file_names.h"
#include "check/platform/numbers.h"
#include "check/platform/system_folder.h"
#include "check/program/program_file.h"
#include "check/running/running_block.h"
#include "check/wine/wine_overrides.h"
#include "check/words/running_lines.h"
#include "tests/check/check_process.h"
#include "tests/check/registry_value.h"
#include "tests/check/running_game.h"
#include "tests/check/scratch_folder.h"
#include "tests/check/test_program.h"

namespace {

using Lines = std::vector<std::string>;

// How the check reaches the platform in a case.
enum class Seam : std::uint8_t {
    none,
    refused,                // the process cannot be opened: access denied, and it runs as administrator
    refused_unelevated,     // access denied, and neither it nor the check runs as administrator
    refused_both,           // access denied, and both run as administrator
    refused_unknown,        // access denied, its token cannot be queried, and the check is not administrator
    refused_otherwise,      // the process cannot be opened for another reason
    gone,                   // the process has gone by the time it is opened
    ended_before_open,      // the process has ended, though the test still holds it, when it is opened
    ends_when_listed,       // the process ends as its modules are listed
    ends_when_read,         // the process ends as its memory is first read
    ends_after_site,        // the process ends just after its patch site, the last thing read, is read
    ending_list_fails,      // the process begins to end as its modules are listed, which fail with error 5
    ending_list_empty,      // the process begins to end as its modules are listed, which list none
    ending_at_site,         // it begins to end once the loaders are read, and the site fails with error 5
    lists_none,             // the process lives but lists no module
    image_unnamed,          // the process lives but its image path cannot be had
    loader_unreadable,      // the loader's headers alone cannot be read
    site_unreadable,        // the patch site alone cannot be read
    site_block_unreadable,  // no read of more than the site's bytes that holds them can be made, as
                            // where a page beside the site's is not mapped: the site read alone can
    small_image,            // the main image's size is given as 0x1001 bytes
    two_more_loaders,       // two more modules of the loader's name, from another folder, around it
    loader_elsewhere,       // the loader's module lies in a folder whose name starts as the game's
    copy_renamed,           // the plugin's module is named Vasperine.asi.bak
    beside_folder,          // the plugin's module lies in a folder whose name starts as the game's
    other_volume,           // the image's file has the program file's index on another volume
    ran_briefly,            // the process has run for 2 s
    ran_long,               // the process has run for 11 s
};

constexpr unsigned long kOtherOpenError = ERROR_NOT_ENOUGH_MEMORY;
constexpr unsigned long kImageError = ERROR_GEN_FAILURE;
constexpr std::uintptr_t kPatchSite = 0x00748745;

bool refused(Seam seam) {
    return seam == Seam::refused || seam == Seam::refused_unelevated || seam == Seam::refused_both ||
           seam == Seam::refused_unknown;
}

// The platform, with one call standing in for what a real game cannot be
// made to do here.
class StandIn : public check::ProcessPlatform {
public:
    StandIn(Seam seam, RunningGame& game) : seam_(seam), game_(game) {}

    check::ProcessHandle open(std::uint32_t id, unsigned long& error) const override {
        if (seam_ == Seam::ended_before_open) {
            game_.end();
        }
        if (refused(seam_) || seam_ == Seam::refused_otherwise || seam_ == Seam::gone) {
            error = refused(seam_)        ? ERROR_ACCESS_DENIED
                    : seam_ == Seam::gone ? ERROR_INVALID_PARAMETER
                                          : kOtherOpenError;
            return nullptr;
        }
        return ProcessPlatform::open(id, error);
    }

    check::Elevation elevation(std::uint32_t id) const override {
        if (!refused(seam_)) {
            return ProcessPlatform::elevation(id);
        }
        return seam_ == Seam::refused_unelevated ? check::Elevation::not_elevated
               : seam_ == Seam::refused_unknown  ? check::Elevation::unknown
                                                 : check::Elevation::elevated;
    }

    check::Elevation own_elevation() const override {
        return refused(seam_) ? (seam_ == Seam::refused_both ? check::Elevation::elevated
                                                             : check::Elevation::not_elevated)
                              : ProcessPlatform::own_elevation();
    }

    bool image_path(check::ProcessHandle process, std::wstring& path, unsigned long& error) const override {
        if (seam_ == Seam::image_unnamed) {
            error = kImageError;
            return false;
        }
        const bool named = ProcessPlatform::image_path(process, path, error);
        if (seam_ == Seam::other_volume) {
            CharUpperW(path.data());
            image_ = path;
        }
        return named;
    }

    bool file_identity(const std::wstring& path, check::FileIdentity& identity) const override {
        const bool known = ProcessPlatform::file_identity(path, identity);
        if (seam_ == Seam::other_volume && !image_.empty() && path.find(image_) != std::wstring::npos) {
            identity.volume_serial ^= 1;
        }
        return known;
    }

    bool modules(check::ProcessHandle process, check::RemoteBlocks& memory,
                 std::vector<check::ModuleEntry>& found, unsigned long& error) const override {
        if (seam_ == Seam::ends_when_listed) {
            game_.end();
        }
        if (seam_ == Seam::ending_list_fails || seam_ == Seam::ending_list_empty) {
            game_.begin_end();
            found.clear();
            error = ERROR_ACCESS_DENIED;
            return seam_ == Seam::ending_list_empty;
        }
        if (seam_ == Seam::lists_none) {
            found.clear();
            return true;
        }
        // The list is read from the process's memory through read() too.
        listing_ = true;
        const bool listed = ProcessPlatform::modules(process, memory, found, error);
        listing_ = false;
        change(found);
        return listed;
    }

    bool read(check::ProcessHandle process, std::uintptr_t address, void* out, std::size_t size,
              unsigned long& error) const override {
        if (seam_ == Seam::ends_when_read && !listing_) {
            game_.end();
        }
        // A read fails where any byte of it fails, as a read of pages
        // that are not all mapped does.
        const auto holds = [address, size](std::uintptr_t byte) { return byte - address < size; };
        const bool at_site = holds(kPatchSite);
        if (seam_ == Seam::ends_after_site && at_site) {
            const bool read = ProcessPlatform::read(process, address, out, size, error);
            game_.end();
            return read;
        }
        if (seam_ == Seam::ending_at_site && at_site) {
            game_.begin_end();
            error = ERROR_ACCESS_DENIED;
            return false;
        }
        if ((seam_ == Seam::site_unreadable && at_site) ||
            (seam_ == Seam::site_block_unreadable && at_site && size > sizeof(std::uint32_t)) ||
            (seam_ == Seam::loader_unreadable && loader_ != 0 && holds(loader_))) {
            error = ERROR_PARTIAL_COPY;
            return false;
        }
        return ProcessPlatform::read(process, address, out, size, error);
    }

    bool run_time_ms(check::ProcessHandle process, std::uint64_t& ms) const override {
        if (seam_ == Seam::ran_briefly || seam_ == Seam::ran_long) {
            ms = seam_ == Seam::ran_briefly ? 2000 : 11000;
            return true;
        }
        return ProcessPlatform::run_time_ms(process, ms);
    }

    // Its cases keep state between calls: one thread at a time.
    unsigned parallel_calls() const override { return 1; }

    const std::wstring& folder() const { return folder_; }
    void set_folder(const std::wstring& folder) { folder_ = folder; }

private:
    // The module list as the case gives it.
    void change(std::vector<check::ModuleEntry>& found) const {
        auto named = [&found](const wchar_t* name) {
            return std::find_if(found.begin(), found.end(), [name](const check::ModuleEntry& module) {
                return lstrcmpiW(module.name.c_str(), name) == 0;
            });
        };
        const auto loader = named(L"asi_loader.dll");
        loader_ = loader != found.end() ? loader->base : 0;
        if (seam_ == Seam::small_image && !found.empty()) {
            found.front().size = 0x1001;
        }
        if (seam_ == Seam::two_more_loaders && loader != found.end()) {
            check::ModuleEntry elsewhere = *loader;
            elsewhere.path = check::system_folder() + L"\\asi_loader.dll";
            const auto at = found.insert(loader, elsewhere);
            found.insert(at + 2, elsewhere);
        }
        if (seam_ == Seam::loader_elsewhere && loader != found.end()) {
            loader->path = folder_ + L"x\\asi_loader.dll";
        }
        const auto copy = named(L"Vasperine.asi");
        if (seam_ == Seam::copy_renamed && copy != found.end()) {
            copy->name = L"Vasperine.asi.bak";
            copy->path = folder_ + L"\\Vasperine.asi.bak";
        }
        if (seam_ == Seam::beside_folder && copy != found.end()) {
            copy->path = folder_ + L"x\\Vasperine.asi";
        }
    }

    Seam seam_;
    RunningGame& game_;
    std::wstring folder_;
    mutable std::wstring image_;
    mutable std::uintptr_t loader_ = 0;
    mutable bool listing_ = false;
};

const char kPlugin[] = "VASPERINE_PLUGIN";
const char kOtherPlugin[] = "VASPERINE_OTHER_PLUGIN";  // a renamed copy of another version
const char kNotAPlugin[] = "VASPERINE_EMPTY_DLL";

struct Placed {
    const char* variable;  // the build file, or nullptr to move the file away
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
    std::vector<Placed> replaced = {};  // once the host runs, each file moved away and put there anew
    bool deep = false;                  // the folder's path alone is 241 characters long
    HostState state = HostState::readable;
    bool started_elsewhere = false;  // from a folder of its own; "{elsewhere}" stands for it
};

const std::string kPatched = "  patch site: 0x00748745 in the main image, holds 14 30 B4 00: patched";
const std::string kNotPatched = "  patch site: 0x00748745 in the main image, holds 00 00 00 00: not patched";
const std::string kLoaderHere = "  loader: asi_loader.dll, loaded from this folder";
const std::string kLoaded = "  plugin: Vasperine.asi, loaded";
const std::string kEnded = "  error: it ended while it was being read";
const std::string kNoReading = "  error: cannot be read: it allows no other program to read it";
const Placed kLoader{"VASPERINE_ASI_LOADER", L"asi_loader.dll"};
const Placed kCopy{kPlugin, L"Vasperine.asi"};
const char kHost[] = "VASPERINE_RUNNING_HOST";

const Case kCases[] = {
    {"the plugin loaded and the site patched",
     kHost,
     false,
     false,
     Seam::none,
     {kLoader, kCopy},
     {kLoaded, kLoaderHere, kPatched}},
    {"no copy in the folder",
     kHost,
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
    // A loader that loads a few seconds after the start (this build of it
    // after a minute), in a game that has run for less than 10 s, and for
    // more.
    {"a loader that loads later, early on",
     kHost,
     false,
     false,
     Seam::ran_briefly,
     {{"VASPERINE_ASI_LOADER_THREAD_SLOW", L"asi_loader.dll"}, kCopy},
     {"  plugin: not loaded yet: asi_loader.dll loads .asi files a few seconds after the game starts; check "
      "again in a moment",
      kLoaderHere, kNotPatched}},
    {"a loader that loads later, long after",
     kHost,
     false,
     false,
     Seam::ran_long,
     {{"VASPERINE_ASI_LOADER_THREAD_SLOW", L"asi_loader.dll"}, kCopy},
     {"  plugin: not loaded", kLoaderHere, kNotPatched}},
    // The loader looks in the folder the game is started from, here
    // another one, where it finds nothing.
    {"started from another folder",
     kHost,
     false,
     false,
     Seam::none,
     {kLoader, kCopy},
     {"  plugin: not loaded",
      "  loader: asi_loader.dll, loaded from this folder; it looks for .asi files in {elsewhere}, the folder "
      "the "
      "game was started from: start the game from its own folder",
      kNotPatched},
     {},
     false,
     HostState::readable,
     true},
    {"two copies loaded, a .asi file that is none, and a 64-bit loader",
     kHost,
     false,
     true,
     Seam::none,
     {kLoader, kCopy, {kOtherPlugin, L"other.asi"}, {kNotAPlugin, L"extra.asi"}},
     {"  plugin: other.asi, loaded", kLoaded, kLoaderHere, kPatched}},
    // What the process holds decides, not the files now at its modules'
    // paths: a renamed copy and another mod swapped, the loader replaced.
    {"files replaced after they were loaded",
     kHost,
     false,
     false,
     Seam::none,
     {kLoader, {kOtherPlugin, L"renamed.asi"}, {kNotAPlugin, L"mod.asi"}},
     {"  plugin: renamed.asi, loaded", kLoaderHere, kNotPatched},
     {{kNotAPlugin, L"renamed.asi"},
      {kPlugin, L"mod.asi"},
      {"VASPERINE_ASI_LOADER_SCRIPTS", L"asi_loader.dll"}}},
    // Replaced by a build that differs in its header's checksum alone.
    {"the program replaced while it runs",
     kHost,
     false,
     false,
     Seam::none,
     {kLoader, kCopy},
     {},
     {{"{game, other checksum}", L"running_game.exe"}}},
    // Through a loader that reads wide names, as a path past MAX_PATH needs.
    {"paths past MAX_PATH",
     kHost,
     false,
     false,
     Seam::none,
     {{"VASPERINE_ASI_LOADER_WIDE", L"asi_loader.dll"}, {kPlugin, L"scripts\\Vasperine.asi"}},
     {"  plugin: scripts\\Vasperine.asi, loaded", kLoaderHere, kPatched},
     {},
     true},
    {"it refuses to be read",
     kHost,
     false,
     false,
     Seam::none,
     {kLoader, kCopy},
     {kNoReading},
     {},
     false,
     HostState::refusing},
    {"it has not started",
     kHost,
     false,
     false,
     Seam::none,
     {kLoader, kCopy},
     {"  error: it has not started yet; check it again once the game runs"},
     {},
     false,
     HostState::suspended},
    {"access denied, run as administrator",
     kHost,
     false,
     false,
     Seam::refused,
     {kLoader, kCopy},
     {"  error: cannot be read: it runs as administrator; run vasperine-check as administrator too"}},
    // A process whose token cannot be queried may run as administrator.
    {"access denied, its elevation unknown",
     kHost,
     false,
     false,
     Seam::refused_unknown,
     {kLoader, kCopy},
     {"  error: cannot be read: it runs as administrator; run vasperine-check as administrator too"}},
    {"access denied, not as administrator",
     kHost,
     false,
     false,
     Seam::refused_unelevated,
     {kLoader, kCopy},
     {kNoReading}},
    {"access denied, the check as administrator too",
     kHost,
     false,
     false,
     Seam::refused_both,
     {kLoader, kCopy},
     {kNoReading}},
    {"cannot be opened otherwise",
     kHost,
     false,
     false,
     Seam::refused_otherwise,
     {kLoader, kCopy},
     {"  error: cannot be read: {other error}"}},
    // The platform tells a process id that names no process by this error.
    {"it has gone when it is opened", kHost, false, false, Seam::gone, {kLoader, kCopy}, {}},
    {"it has ended when it is opened", kHost, false, false, Seam::ended_before_open, {kLoader, kCopy}, {}},
    {"it ends as its modules are listed",
     kHost,
     false,
     false,
     Seam::ends_when_listed,
     {kLoader, kCopy},
     {kEnded}},
    {"it ends as its memory is read", kHost, false, false, Seam::ends_when_read, {kLoader, kCopy}, {kEnded}},
    // Everything read, but what it gave may have been cut short: nothing
    // of it counts, not even the loader it was seen to hold.
    {"it ends once all is read", kHost, false, false, Seam::ends_after_site, {kLoader, kCopy}, {kEnded}},
    // While a process ends, the platform fails its calls a moment before
    // it tells the process ended.
    {"it is ending, and its modules fail",
     kHost,
     false,
     false,
     Seam::ending_list_fails,
     {kLoader, kCopy},
     {kEnded}},
    {"it is ending, and lists no module",
     kHost,
     false,
     false,
     Seam::ending_list_empty,
     {kLoader, kCopy},
     {kEnded}},
    {"it is ending between the loaders and the site",
     kHost,
     false,
     false,
     Seam::ending_at_site,
     {kLoader, kCopy},
     {kEnded}},
    {"it lives, but lists no module",
     kHost,
     false,
     false,
     Seam::lists_none,
     {kLoader, kCopy},
     {"  error: it has not started yet; check it again once the game runs"}},
    {"it lives, but its image cannot be named",
     kHost,
     false,
     false,
     Seam::image_unnamed,
     {kLoader, kCopy},
     {"  error: cannot be read: {image error}"}},
    {"the loader's headers cannot be read",
     kHost,
     false,
     false,
     Seam::loader_unreadable,
     {kLoader, kCopy},
     {"  error: cannot be read: {partial copy}"}},
    {"the patch site cannot be read",
     kHost,
     false,
     false,
     Seam::site_unreadable,
     {kLoader, kCopy},
     {kLoaded, kLoaderHere, "  patch site: 0x00748745 in the main image, cannot be read"}},
    {"the patch site's block cannot be read whole, the site alone can",
     kHost,
     false,
     false,
     Seam::site_block_unreadable,
     {kLoader, kCopy},
     {kLoaded, kLoaderHere, kPatched}},
    // The platform maps an image in whole pages.
    {"a main image not of whole pages",
     kHost,
     false,
     false,
     Seam::small_image,
     {kLoader, kCopy},
     {kLoaded, kLoaderHere,
      "  patch site: 0x00748745 outside the main image 0x00400000-0x00402000: left alone"}},
    {"two more modules of the loader's name, from elsewhere",
     kHost,
     false,
     false,
     Seam::two_more_loaders,
     {kLoader, kCopy},
     {kLoaded, kLoaderHere, kPatched}},
    // As a game that loads a loader of that name by its full path from
    // another folder.
    {"the loader's name, from another folder only",
     kHost,
     false,
     false,
     Seam::loader_elsewhere,
     {kLoader, kCopy},
     {kLoaded,
      "  loader: asi_loader.dll, not this folder's file: the process loaded another DLL of that name",
      kPatched}},
    // Loaders load names that only hold .asi: the version resource tells.
    {"a copy by another name",
     kHost,
     false,
     false,
     Seam::copy_renamed,
     {kLoader, kCopy},
     {"  plugin: Vasperine.asi.bak, loaded", kLoaderHere, kPatched}},
    {"a copy in a folder whose name starts as the game's",
     kHost,
     false,
     false,
     Seam::beside_folder,
     {kLoader, kCopy},
     {"  plugin: {folder}x\\Vasperine.asi, loaded", kLoaderHere, kPatched}},
    {"the same file index on another volume", kHost, false, false, Seam::other_volume, {kLoader, kCopy}, {}},
};

// The host's build with its header's CheckSum changed.
std::vector<std::uint8_t> with_other_checksum(std::vector<std::uint8_t> bytes) {
    std::uint32_t nt = 0;
    std::copy_n(bytes.begin() + 0x3C, sizeof nt, reinterpret_cast<std::uint8_t*>(&nt));
    bytes.at(nt + 0x58) ^= 1;  // the optional header's CheckSum
    return bytes;
}

void copy_into(const std::wstring& folder, const Placed& file) {
    const std::wstring to = folder + L"\\" + file.name;
    if (std::string(file.variable) == "{game, other checksum}") {
        const std::vector<std::uint8_t> bytes = with_other_checksum(read_file(to));
        ASSERT_FALSE(bytes.empty());
        ASSERT_NE(MoveFileW(to.c_str(), (to + L".old").c_str()), 0);
        HANDLE out = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        ASSERT_NE(WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr), 0);
        CloseHandle(out);
        return;
    }
    ASSERT_NE(CopyFileW(build_file(file.variable).c_str(), to.c_str(), FALSE), 0) << file.variable;
}

// Moves the file away, as a running program's may be, and puts another there.
void replace_in(const std::wstring& folder, const Placed& file) {
    const std::wstring at = folder + L"\\" + file.name;
    if (std::string(file.variable) != "{game, other checksum}") {
        ASSERT_NE(MoveFileW(at.c_str(), (at + L".old").c_str()), 0) << utf8(at);
    }
    copy_into(folder, file);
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

// A folder inside `root` whose path is `length` characters long.
std::wstring folder_of_length(const std::wstring& root, std::size_t length) {
    std::wstring path = root;
    while (path.size() < length) {
        const std::size_t part = std::min<std::size_t>(length - path.size() - 1, 100);
        path += L"\\" + std::wstring(std::max<std::size_t>(part, 1), L'd');
        CreateDirectoryW(path.c_str(), nullptr);
    }
    return path;
}

TEST(RunningGame, EachCaseGetsItsWholeBlockAndTheGameIsLeftAsItWas) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder root(L"vasperine-running");
        const std::wstring folder = c.deep ? folder_of_length(root.path(), 241) : root.path();
        CreateDirectoryW((folder + L"\\scripts").c_str(), nullptr);
        // A name of its own: a host that refuses to be opened is told by
        // its name alone, and other tests run the check on a game.exe.
        copy_into(folder, {c.host, L"running_game.exe"});
        for (const Placed& file : c.files) {
            copy_into(folder, file);
        }
        if (c.sixty_four_bit_loader) {
            test_program::Layout layout = test_program::owning_sites(0x004014B0);
            layout.dll = true;
            layout.sixty_four_bit = true;
            layout.placed.push_back({0x00401100, {'*', '.', 'a', 's', 'i', 0}});
            const std::vector<std::uint8_t> bytes = test_program::file_bytes(layout);
            HANDLE out = CreateFileW((folder + L"\\loader64.dll").c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, 0, nullptr);
            DWORD written = 0;
            WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            CloseHandle(out);
        }
        const std::wstring program = check::full_path_of(folder + L"\\running_game.exe");
        const std::wstring elsewhere = root.path() + L"\\elsewhere";
        CreateDirectoryW(elsewhere.c_str(), nullptr);
        RunningGame game(program, c.started_elsewhere ? elsewhere : folder, c.away_from_site, c.state);
        ASSERT_TRUE(game.ready()) << "the host did not start";
        if (c.state != HostState::suspended) {
            EXPECT_EQ(game.owns_sites(), !c.away_from_site);
        }
        for (const Placed& file : c.replaced) {
            replace_in(folder, file);
        }

        const GameMemory before = memory_of(game);
        StandIn platform(c.seam, game);
        platform.set_folder(folder);
        // Named twice, as players may: one block all the same.
        check::GameFolders folders;
        const check::RunningReport report = check::running_report(
            {{L"running_game.exe", program}, {L"running_game.exe", program}}, folders, platform);
        const Lines block = utf8_lines(check::running_lines(report));

        Lines expected;
        if (!c.lines.empty()) {
            expected.push_back("running_game.exe, running as process " + std::to_string(game.id()));
        }
        for (std::string line : c.lines) {
            const std::uint32_t end = game.image_base() + ((game.image_size() + 0xFFF) & ~0xFFFU);
            replace(line, "{image}", hex32(game.image_base()) + "-" + hex32(end));
            replace(line, "{other error}", utf8(check::platform_message(kOtherOpenError)));
            replace(line, "{image error}", utf8(check::platform_message(kImageError)));
            replace(line, "{partial copy}", utf8(check::platform_message(ERROR_PARTIAL_COPY)));
            replace(line, "{folder}", utf8(folder));
            replace(line, "{elsewhere}", utf8(elsewhere) + "\\");
            expected.push_back(line);
        }
        EXPECT_EQ(block, expected);
        // The loader counts as loaded from the folder, for the folder's
        // Wine notes, only where the block says so: never from a process
        // that ended while it was read.
        Lines loaded;
        for (const check::LoadedLoader& seen : report.loaded) {
            loaded.push_back(utf8(seen.program) + " " + utf8(seen.loader) +
                             (lstrcmpiW(seen.folder.c_str(), folder.c_str()) == 0 ? " here" : " elsewhere"));
        }
        const bool told_here = std::any_of(c.lines.begin(), c.lines.end(), [](const std::string& line) {
            return line.rfind(kLoaderHere, 0) == 0;
        });
        EXPECT_EQ(loaded, told_here ? Lines{"running_game.exe asi_loader.dll here"} : Lines{});
        const bool ended_in_the_check = c.seam == Seam::ends_when_listed || c.seam == Seam::ends_when_read ||
                                        c.seam == Seam::ends_after_site ||
                                        c.seam == Seam::ended_before_open ||
                                        c.seam == Seam::ending_list_fails ||
                                        c.seam == Seam::ending_list_empty || c.seam == Seam::ending_at_site;
        if (!ended_in_the_check) {
            EXPECT_EQ(memory_of(game), before) << "the check changed the game's memory";
        }
        EXPECT_TRUE(game.end()) << "the host did not end normally";
    }
}

// As players start it: the check named, by their paths, a program of the
// same name in another folder that is not running, which brings no block
// though it comes first, the running program, twice, and another running
// one that cannot be checked, as another program holds its file alone,
// which brings none; the check's own process never brings one.
TEST(RunningGame, TheCheckNamedTheRunningProgramByItsPath) {
    const ScratchFolder folder(L"vasperine-running");
    const ScratchFolder idle(L"vasperine-idle");
    const ScratchFolder held(L"vasperine-held");
    for (const std::wstring& game_folder : {folder.path(), held.path()}) {
        copy_into(game_folder, {"VASPERINE_RUNNING_HOST", L"game.exe"});
        copy_into(game_folder, kLoader);
        copy_into(game_folder, kCopy);
    }
    copy_into(idle.path(), {"VASPERINE_RUNNING_HOST", L"game.exe"});
    RunningGame game(folder.file(L"game.exe"), folder.path());
    RunningGame unchecked(held.file(L"game.exe"), held.path());
    ASSERT_TRUE(game.ready() && unchecked.ready());
    HANDLE alone =
        CreateFileW(held.file(L"game.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(alone, INVALID_HANDLE_VALUE);
    const GameMemory before = memory_of(game);

    const std::wstring named = folder.file(L"game.exe");
    const Finished run =
        run_program(build_file("VASPERINE_CHECK"),
                    {idle.file(L"game.exe"), named, named, held.file(L"game.exe")}, idle.path());
    CloseHandle(alone);
    EXPECT_EQ(run.exit_code, 1U) << run.output;
    const Lines lines = details_lines(run.output);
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
    EXPECT_TRUE(unchecked.end());

    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    // Other runs of the tests' program may be running now, and have blocks.
    check::GameFolders folders;
    const std::string own_block = ", running as process " + std::to_string(GetCurrentProcessId());
    for (const std::string& line :
         utf8_lines(check::running_lines(check::running_report({{L"check_tests.exe", own}}, folders)))) {
        EXPECT_FALSE(line.size() >= own_block.size() &&
                     line.compare(line.size() - own_block.size(), own_block.size(), own_block) == 0)
            << line;
    }
    EXPECT_TRUE(game.end());
}

}  // namespace

namespace {

// Started with Wine set to load the folder's dinput8.dll native first, as
// a launch option would set it, the game runs the folder's loader; the
// check, started without that setting, tells so from what the game loaded
// and gives the Wine note only for the program that is not running. (Wine
// hands its own variables on to a program from its own start, whatever
// the program starting it set: the setting is the game's own key, set
// until the game has started.) Set native only, and so still while the
// check runs, the game runs the loader too, but the loader cannot hand
// its calls on to Wine's own DLL: that note stays for the running game.
TEST(RunningGame, WhatTheGameLoadedOutweighsTheWineSettingsTheCheckReads) {
    const std::string note =
        "  note: under Wine, dinput8.dll here is used only when set native then builtin; on "
        "Steam, add WINEDLLOVERRIDES=\"dinput8=n,b\" %command% to the game's launch options";
    const std::string native_only =
        "  note: under Wine, dinput8.dll here is set native only, so the game cannot reach the system's own "
        "dinput8.dll through it and fails; set it native then builtin: WINEDLLOVERRIDES=\"dinput8=n,b\" "
        "%command%";
    // launcher.exe, a game program that the notes are about, runs in no
    // process of this prefix; overridden.exe runs here.
    const std::string elsewhere =
        "  note: launcher.exe is not running in this Wine prefix; if it runs, it runs in another one";
    const struct {
        const wchar_t* modes;
        bool kept;  // the setting stays while the check runs
        Lines notes;
    } cases[] = {
        {L"n,b", false, {note + ", for launcher.exe", elsewhere}},
        {L"n", true, {note + ", for launcher.exe", native_only + ", for overridden.exe", elsewhere}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.modes));
        const ScratchFolder folder(L"vasperine-override");
        for (const Placed& file : {Placed{"VASPERINE_RUNNING_HOST_DINPUT8", L"overridden.exe"},
                                   Placed{"VASPERINE_RUNNING_HOST_DINPUT8", L"launcher.exe"},
                                   Placed{"VASPERINE_DINPUT8_LOADER", L"dinput8.dll"}, kCopy,
                                   Placed{"VASPERINE_CHECK", L"vasperine-check.exe"}}) {
            copy_into(folder.path(), file);
        }
        std::optional<ScopedRegistryValue> setting(
            std::in_place, L"Software\\Wine\\AppDefaults\\overridden.exe\\DllOverrides", L"dinput8", c.modes);
        ASSERT_TRUE(setting->created());
        RunningGame game(folder.file(L"overridden.exe"), folder.path());
        if (!c.kept) {
            setting.reset();
        }
        ASSERT_TRUE(game.ready());

        const Finished run = run_program(folder.file(L"vasperine-check.exe"), {}, folder.path());
        const Lines lines = details_lines(run.output);
        const Lines expected{"overridden.exe, running as process " + std::to_string(game.id()), kLoaded,
                             "  loader: dinput8.dll, loaded from this folder", kPatched};
        ASSERT_GE(lines.size(), expected.size()) << run.output;
        EXPECT_EQ(Lines(lines.end() - static_cast<std::ptrdiff_t>(expected.size()), lines.end()), expected)
            << run.output;
        Lines notes;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(notes), [](const std::string& line) {
            return line.rfind("  note: under Wine", 0) == 0 ||
                   line.find("is not running in this Wine prefix") != std::string::npos;
        });
        EXPECT_EQ(notes, c.notes) << run.output;
        EXPECT_TRUE(game.end());
    }
}

// Under Wine the check sees the processes of its own prefix alone: a game
// program with a Wine note that runs in none of them may run in another
// prefix, where other settings hold; once it runs here, no note says so.
TEST(RunningGame, AGameWithAWineNoteRunningInNoProcessHereMayRunInAnotherPrefix) {
    // A name of its own, as other tests run the check on a game.exe.
    const ScratchFolder folder(L"vasperine-elsewhere");
    for (const Placed& file : {Placed{"VASPERINE_RUNNING_HOST_DINPUT8", L"elsewhere_game.exe"},
                               Placed{"VASPERINE_DINPUT8_LOADER", L"dinput8.dll"}, kCopy,
                               Placed{"VASPERINE_CHECK", L"vasperine-check.exe"}}) {
        copy_into(folder.path(), file);
    }
    const std::string note =
        "  note: under Wine, dinput8.dll here is used only when set native then builtin; on "
        "Steam, add WINEDLLOVERRIDES=\"dinput8=n,b\" %command% to the game's launch options";
    const std::string elsewhere =
        "  note: elsewhere_game.exe is not running in this Wine prefix; if it runs, it runs in another one";
    const auto notes = [&folder] {
        const Finished run = run_program(folder.file(L"vasperine-check.exe"), {}, folder.path());
        Lines found;
        for (const std::string& line : details_lines(run.output)) {
            if (line.rfind("  note: under Wine", 0) == 0 ||
                line.find("not running in this Wine") != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    };
    EXPECT_EQ(notes(), (Lines{note, elsewhere}));
    // Running on Wine's own dinput8.dll, it still needs the setting.
    RunningGame game(folder.file(L"elsewhere_game.exe"), folder.path());
    ASSERT_TRUE(game.ready());
    EXPECT_EQ(notes(), Lines{note});
    EXPECT_TRUE(game.end());
}

}  // namespace
