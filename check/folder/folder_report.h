#pragma once

// What the check tells of a game's folder after its programs: whether
// Vasperine.asi will be loaded there at all.

#include <deque>
#include <string>
#include <vector>

#include "check/folder/loaders.h"
#include "check/folder/plugin_copies.h"
#include "check/platform/wine_settings.h"

namespace check {

// A program checked in the folder, and how it reaches each loader.
struct FolderProgram {
    std::wstring name;               // its file's name, "game.exe"
    std::vector<LoaderReach> reach;  // one for each of the folder's loaders, in their order
};

struct GameFolder {
    std::wstring path;  // full, without a trailing backslash
    std::vector<Loader> loaders;
    std::vector<FoundCopy> copies;        // of the plugin, there and in the folders inside it
    std::vector<FolderProgram> programs;  // in the order in which they were checked
    // DLLs of loaders' names that another program held unread, which may
    // be loaders, in name order.
    std::vector<std::wstring> held_loaders = {};
};

// The folders of the programs checked, each with its loaders, found once,
// in the order in which the programs first name them.
class GameFolders {
public:
    // The folder that holds the program at `program_path`, a full path.
    GameFolder& folder_of(const std::wstring& program_path);
    // The folder at `path`, full.
    GameFolder& folder(const std::wstring& path);

    const std::deque<GameFolder>& all() const { return folders_; }

private:
    // A deque, so that a folder given out stays where it is as others come.
    std::deque<GameFolder> folders_;
};

// The platform's answers that a folder's block rests on. The block takes
// them as given, so that the tests can tell what it says on a system other
// than the one they run on.
struct FolderPlatform {
    bool under_wine;
    unsigned ansi_code_page;
    const WineSettingsSource* wine_settings;  // Wine's settings and the DLLs of its own
};

// This system's answers.
FolderPlatform this_platform();

// A loader that a checked program, running now, was seen to have loaded
// from its folder's own file: what Wine's settings would have it load
// there is then known, whatever the check reads of them.
struct LoadedLoader {
    std::wstring folder;   // full, as GameFolder::path
    std::wstring program;  // the program's file name, as FolderProgram::name
    std::wstring loader;   // the loader's file name
};

// One line for each DLL of the folder that may be a loader but that
// another program holds unread, for the folder's block and each program's.
std::vector<std::wstring> held_loader_lines(const GameFolder& folder);

// The folder's block: its path, the copies of the plugin, the loaders and
// the notes that apply; no Wine note about a loader counts a program that
// `loaded` shows loaded it from the folder.
std::vector<std::wstring> folder_block(const GameFolder& folder,
                                       const FolderPlatform& platform = this_platform(),
                                       const std::vector<LoadedLoader>& loaded = {});

}  // namespace check
