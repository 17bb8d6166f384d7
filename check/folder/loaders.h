#pragma once

// The plugin loaders of a game's folder, and how a program of that folder
// comes to load each. A loader is a DLL that stands in for one the game
// loads and loads the .asi files it finds; every such loader names the
// files it looks for, so a DLL whose file holds the text ".asi" is one,
// of a kind that loader_kinds.h knows or not.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/folder/folder_work.h"
#include "check/folder/loader_kinds.h"
#include "check/folder/loader_places.h"
#include "check/platform/file_reader.h"
#include "check/platform/folder_listing.h"

namespace check {

struct Loader {
    std::wstring name;  // as the folder spells it, "dinput8.dll"
    bool sixty_four_bit = false;
    // Where it looks, as its kind and its settings have it.
    LoaderPlaces places;
    // It finds and loads names through ANSI calls.
    bool reads_ansi_names = false;
    // And it builds full paths from its folder's, which the ANSI code page
    // must spell (the relative pattern .\*.asi searches the current folder
    // whatever its path).
    bool builds_ansi_paths = false;
    // Its kind; nullptr for a DLL that holds ".asi" but is of no kind the
    // check knows, of which nothing is said but that it may load the plugin.
    const LoaderKind* kind = nullptr;
};

// How a program comes to load a loader.
enum class LoaderReach { imports, names, does_not_name };

// A file of at least kSplitFileSize bytes is searched in parts of
// kSplitPartSize bytes, each a task of its own that any thread may take; a
// word may straddle two parts. Chosen by tools/bench (four threads, a
// shared machine whose runs spread by 10-35%): one 1 GiB DLL took 2.00x
// the plain read unsplit and 1.19-1.30x in parts of 8 to 64 MiB; fifty
// 40 MiB DLLs took 1.10-1.38x unsplit and 1.51-1.53x split from 16 or
// 32 MiB up, a part's open and seek for no better balance. 64 MiB is the
// smallest file no longer left to one thread, and 16 MiB parts give it
// one a thread.
constexpr std::uint64_t kSplitFileSize = 64 * std::uint64_t{ReadOnlyFile::kPieceSize};
constexpr std::uint64_t kSplitPartSize = 16 * std::uint64_t{ReadOnlyFile::kPieceSize};

// What a search calls before it reads each part of a split file: in tests,
// another program changes the file there.
using BeforePart = std::function<void(const std::wstring& path, std::uint64_t part)>;

// The search of a folder's DLLs for loaders, planned from its listing and
// run as tasks of a FolderWork.
class LoaderSearch {
public:
    // `dlls` are the folder's files that end in ".dll", in name order.
    LoaderSearch(const std::wstring& folder, const std::vector<ListedFile>& dlls,
                 BeforePart before_part = {});
    ~LoaderSearch();
    LoaderSearch(const LoaderSearch&) = delete;
    LoaderSearch& operator=(const LoaderSearch&) = delete;

    // Adds the tasks to `work`, which must outlive them: one a file, or one
    // a part of a huge file, the largest first. A huge file's parts add the
    // parts of its second search once the first is done.
    void add_tasks(FolderWork& work);
    // How many bytes the tasks read at most, and how many tasks there are.
    std::uint64_t bytes() const { return bytes_; }
    std::size_t tasks() const;

    // Once the work has run: the loaders, in name order, and the names of
    // the DLLs of a loader's name that another program holds unread.
    std::vector<Loader> loaders(std::vector<std::wstring>& held);

private:
    struct Dll;
    void search_part(Dll& dll, WorkerSpace& space, std::uint64_t part);
    void end_part(Dll& dll, WorkerSpace& space);
    void add_parts(Dll& dll);

    std::wstring folder_;
    std::vector<std::unique_ptr<Dll>> dlls_;
    BeforePart before_part_;
    FolderWork* work_ = nullptr;
    std::uint64_t bytes_ = 0;
};

// The loaders directly in `folder`, in name order, searched on as many
// threads as the process may run, at most four.
std::vector<Loader> loaders_in(const std::wstring& folder);
// The same, with the names of the DLLs there that another program holds
// unread, any of which may be a loader, in name order.
std::vector<Loader> loaders_in(const std::wstring& folder, std::vector<std::wstring>& held,
                               BeforePart before_part = {});

// The threads a folder's work runs on: one a processor that the process
// may run on, at most four, and no more than there is work for.
constexpr unsigned kMostWorkers = 4;
unsigned workers_for(unsigned processors, std::size_t tasks);

// For each of `loaders`, in their order, whether the program, which
// imports the DLLs `imported` (as imported_dlls gives them), imports it,
// names it in its file, or does neither.
std::vector<LoaderReach> program_reach(const ReadOnlyFile& file, const std::vector<std::string>& imported,
                                       const std::vector<Loader>& loaders);

// For a program that imports none of the 32-bit `loaders` (or with none
// in its folder), which of the names plugin loaders are made as it
// imports, in name order: a loader renamed to one of them loads with it.
// Nothing for a program that imports one, nor one of the `held` DLLs,
// which another program holds unread and may be loaders.
std::optional<std::vector<std::wstring>> imported_loader_names(const std::vector<std::string>& imported,
                                                               const std::vector<Loader>& loaders,
                                                               const std::vector<LoaderReach>& reach,
                                                               const std::vector<std::wstring>& held = {});

}  // namespace check
