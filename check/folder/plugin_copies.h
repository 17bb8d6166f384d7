#pragma once

// The copies of Vasperine.asi that a game's loaders may load: in the game's
// folder and in the two subfolders that loaders also look into.

#include <string>
#include <vector>

namespace check {

struct PluginCopies {
    std::vector<std::wstring> lines;  // one "  plugin: ..." line per copy, or one saying there is none
    std::size_t count;
};

PluginCopies plugin_copies_in(const std::wstring& folder);

}  // namespace check
