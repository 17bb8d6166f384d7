#pragma once

// The copies of Vasperine.asi in a game's folder and the folders inside
// it, and whether the game's loaders reach each.

#include <string>
#include <string_view>
#include <vector>

#include "check/folder/loader_places.h"
#include "check/program/program_file.h"

namespace check {

// The plugin's file name: a copy has it, or its version resource gives it
// as the file's original name, in any case.
inline constexpr std::wstring_view kPluginName = L"Vasperine.asi";

// What one .asi file is to the plugin: a copy of it when it is named
// Vasperine.asi or its version resource's OriginalFilename says so, in any
// case, and then what its line tells of it.
struct CopyCheck {
    bool is_copy;
    bool damaged;        // not a 32-bit DLL: its line keeps to the damage
    std::wstring state;  // "version 1.3.0", "version unknown", or why it cannot load
};

// The .asi file at `path`, a full path, whose file name is `name`; the
// second form reads it through `module`, which tests stand in for.
CopyCheck check_copy(const std::wstring& path, std::wstring_view name);
CopyCheck check_copy(ProgramFile& module, const std::wstring& path, std::wstring_view name);

// The folder's 32-bit loaders that load .asi files, where each looks and
// whether it reads names in the ANSI code page, which decide whether a copy
// can be loaded at all.
struct CopyLoader {
    LoaderPlaces places;  // for the program that reaches it, when one does
    bool reads_ansi_names;
    std::wstring name;  // "dinput8.dll"
};

struct CopyReach {
    // None: the copies count where a loader that comes may look, and no
    // place is wrong yet.
    std::vector<CopyLoader> loaders;
    unsigned code_page = 0;  // the system's ANSI code page
};

struct PluginCopies {
    std::vector<std::wstring> lines;  // one "  plugin: ..." line per copy, or one saying there is none
    std::size_t count;                // the copies, damaged ones too, that a loader reaches
};

// A copy in the folder or a folder inside it.
struct FoundCopy {
    std::wstring folder;  // relative, "" or ending in a backslash
    std::wstring name;
    CopyCheck check;
};

// The copies in `folder` and the folders inside it, three deep, a folder's
// own files before the folders inside it, folders in name order; beside
// the game, those whose names hold ".asi" anywhere too ("Vasperine.asi.bak"),
// which some loaders load.
std::vector<FoundCopy> find_plugin_copies(const std::wstring& folder);

// Their lines, each with what keeps a loader from loading it: its folder
// where no loader looks, or a name outside the code page.
PluginCopies plugin_copies_in(const std::vector<FoundCopy>& found, const CopyReach& reach);

}  // namespace check
