#pragma once

// A game's folder as the check finds it: its loaders, the copies of
// Vasperine.asi there, the programs checked in it, and whether the plugin
// will be loaded there at all.

#include <deque>
#include <string>
#include <vector>

#include "check/folder/loaders.h"
#include "check/folder/plugin_copies.h"
#include "check/platform/read_only_source.h"
#include "check/steam/steam_launch.h"
#include "check/wine/wine_overrides.h"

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
    // DLLs that another program held unread, any of which may be a
    // loader, in name order.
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
    // Where Steam's files and Proton's prefix are read, under Wine; none
    // reads nothing of them, as for a game that no Steam library holds.
    const ReadOnlySource* steam_files = nullptr;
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

// A note that Wine's settings call for about one loader of the folder.
struct WineNoteFacts {
    std::size_t loader;  // its index in GameFolder::loaders
    WineLoadOrder order;
    // The programs whose settings give `order`, in name order; none when
    // no checked program reaches the loader.
    std::vector<std::wstring> programs;
    bool names_programs;  // not every program that reaches it: the note names them
    // Steam's launch options for the game give `order` to the loader.
    bool from_steam = false;
};

// A loader that Steam's launch options set native then builtin.
struct SteamSetLoader {
    std::size_t loader;  // its index in GameFolder::loaders
    std::wstring modes;  // as typed, "n,b"
};

// What the folder's programs make of one of its loaders.
struct LoaderFacts {
    // Its places, with the folders it keeps for each program that loads it.
    LoaderPlaces places;
    // Its settings for one of those programs have it load, though its
    // settings for all do not.
    bool loads_for_a_program;
};

// What the check finds of a game's folder, beside its programs: the copies
// of the plugin and what the loaders make of them, and what calls for a
// note.
struct FolderFacts {
    const GameFolder* folder;
    PluginCopies copies;
    bool no_loader;  // no DLL here is a loader, nor held where it might be one
    // Its path has characters outside the ANSI code page, and the loaders
    // that would load from it read ANSI paths.
    bool path_outside_code_page;
    std::vector<WineNoteFacts> wine_notes;  // under Wine only
    unsigned ansi_code_page;                // the system's, in which ANSI loaders spell names
    std::vector<LoaderFacts> loaders = {};  // one for each of the folder's loaders, in their order
    // Under Wine, for a folder with a loader that Wine has a DLL of: what
    // Steam will set for the game, and the loaders it sets native then
    // builtin, which then need no note.
    SteamLaunch steam = {};
    std::vector<SteamSetLoader> steam_sets = {};
    // A game program with a Wine note of which no process is seen in this
    // Wine prefix, where the game may run in another; empty for none.
    std::wstring not_running_here = {};
};

// The folder's facts; no Wine note about a loader counts a program that
// `loaded` shows loaded it from the folder.
FolderFacts folder_facts(const GameFolder& folder, const FolderPlatform& platform = this_platform(),
                         const std::vector<LoadedLoader>& loaded = {});

}  // namespace check
