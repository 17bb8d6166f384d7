#pragma once

// The copies of Vasperine.asi that a game's loaders may load: in the game's
// folder and in the two subfolders that loaders also look into.

#include <string>
#include <string_view>
#include <vector>

#include "check/program/program_file.h"

namespace check {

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

// The same answer to whether it is a copy alone: a file named as the
// plugin is one without being read.
bool is_plugin_copy(const std::wstring& path, std::wstring_view name);

// Where the folder's 32-bit loaders look, and the code page in which they
// read names, which decide whether a copy can be loaded at all.
struct CopyReach {
    bool any_loader = false;  // the folder has a 32-bit loader; without one every place counts
    bool plugins = false;     // some 32-bit loader also looks in plugins\ .
    bool scripts = false;     // some 32-bit loader also looks in scripts\ .
    unsigned code_page = 0;   // the system's ANSI code page
};

struct PluginCopies {
    std::vector<std::wstring> lines;  // one "  plugin: ..." line per copy, or one saying there is none
    std::size_t count;                // the copies, damaged ones too, where a loader looks
};

// The copies, each line with what keeps a loader from loading it: its
// folder where no loader looks, or a name outside the code page.
PluginCopies plugin_copies_in(const std::wstring& folder, const CopyReach& reach);

}  // namespace check
