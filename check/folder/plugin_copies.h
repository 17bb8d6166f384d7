#pragma once

// The copies of Vasperine.asi in a game's folder and the folders inside
// it, and whether the game's loaders reach each.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/folder/loader_places.h"
#include "check/platform/folder_listing.h"
#include "check/program/program_file.h"

namespace check {

// The plugin's file name: a copy has it, or its version resource gives it
// as the file's original name, in any case.
inline constexpr std::wstring_view kPluginName = L"Vasperine.asi";

// What one .asi file is to the plugin: a copy of it when it is named
// Vasperine.asi or its version resource's OriginalFilename says so, in any
// case, and then in what state it is.
enum class CopyCondition : std::uint8_t {
    version_known,    // `version` holds its file version
    version_unknown,  // it loads, but tells no version
    damaged,          // not a 32-bit DLL: no loader can load it
};

struct CopyCheck {
    bool is_copy;
    CopyCondition condition;
    std::uint16_t version[3];  // major, minor, patch, when known
};

// The .asi file at `path`, a full path, whose file name is `name`; the
// second form reads it through `module`, which tests stand in for. A path
// of 260 characters or more, which the platform's loader cannot map, is
// read from the file's own bytes.
CopyCheck check_copy(const std::wstring& path, std::wstring_view name);
CopyCheck check_copy(ProgramFile& module, const std::wstring& path, std::wstring_view name);

// The folder's 32-bit loaders that load .asi files, where each looks and
// whether it reads names in the ANSI code page, which decide whether a copy
// can be loaded at all.
struct CopyLoader {
    LoaderPlaces places;
    bool reads_ansi_names;
    // It builds the full paths of the copies in its subfolders in the ANSI
    // code page, in buffers of 260 characters.
    bool builds_ansi_paths;
    std::wstring name;  // "dinput8.dll"
};

struct CopyReach {
    // None: the copies count where a loader that comes may look, and no
    // place is wrong yet.
    std::vector<CopyLoader> loaders;
    unsigned code_page = 0;  // the system's ANSI code page
};

// A copy in the folder or a folder inside it.
struct FoundCopy {
    std::wstring folder;  // relative, "" or ending in a backslash
    std::wstring name;
    CopyCheck check;
    // The part of `folder` through a folder whose name the platform
    // changes when it builds a path ("scripts\mod.\"), so that no loader
    // reaches the copy by its path; "" when there is none.
    std::wstring changed_folder = {};
    bool long_path = false;  // its full path has 260 characters or more
};

// What keeps the loaders from loading an undamaged copy: one reason at
// most, its folder first.
enum class CopyHindrance : std::uint8_t {
    none,
    no_loader_looks_there,   // a loader is here, but none looks in its folder
    folder_name_changed,     // its path names a folder that the platform renames: `found.changed_folder`
    name_outside_code_page,  // every loader that reaches it reads ANSI names, which cannot spell it
    path_too_long_for_ansi,  // every loader that reaches it builds its path in ANSI, too long for it
    excluded,                // a loader looks there, but the settings file `by` excludes it
    name_case,  // the loader `by` looks there, but loads only names holding .asi in small letters
};

// What to do with a copy that no loader reaches.
enum class CopyRemedy : std::uint8_t {
    none,                 // nothing, or nowhere a loader looks
    delete_it,            // another copy loads (for a misnamed copy: else it is renamed)
    move_beside,          // a loader looks beside the game
    move_into_subfolder,  // into `subfolder`, where the first loader that looks in one looks
};

// A copy, and what the loaders make of it.
struct ToldCopy {
    FoundCopy found;
    bool reached = false;  // a loader looks where it lies
    bool loads = false;    // and can load it: undamaged, its name spelt
    CopyHindrance hindrance = CopyHindrance::none;
    CopyRemedy remedy = CopyRemedy::none;
    std::wstring subfolder;  // for move_into_subfolder, relative, ending in a backslash
    std::wstring by;         // for excluded, the settings file; for name_case, the loader
};

struct PluginCopies {
    std::vector<ToldCopy> copies;  // in the order found
    std::size_t count;             // the copies that a loader loads
    // The one of them to keep, relative to the folder: the first found, one
    // by the plugin's own name before any other.
    std::wstring kept;
};

// The copies in `folder` and the folders inside it, three deep, a folder's
// own files before the folders inside it, folders in name order; beside
// the game, those whose names hold ".asi" anywhere too ("Vasperine.asi.bak"),
// which some loaders load.
std::vector<FoundCopy> find_plugin_copies(const std::wstring& folder);
// The same, with `folder` as `listing` gives it, listed once for all the
// folder's checks.
std::vector<FoundCopy> find_plugin_copies(const std::wstring& folder, const FolderListing& listing);

// What the loaders make of each: whether one loads it and, if not, what
// keeps it from loading and what to do.
PluginCopies plugin_copies_in(const std::vector<FoundCopy>& found, const CopyReach& reach);

// Whether a loader that looks in `places` reaches `copy` by its path: it
// looks where the copy lies, the platform keeps the path's names, and a
// loader that `builds_ansi_paths` fits the path of a copy in a subfolder
// in its buffer.
bool reaches_copy(const LoaderPlaces& places, bool builds_ansi_paths, const FoundCopy& copy);

}  // namespace check
