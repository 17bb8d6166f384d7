#pragma once

// The copies of Vasperine.asi that a game's loaders may load: in the game's
// folder and in the two subfolders that loaders also look into.

#include <string>
#include <vector>

namespace check {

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
