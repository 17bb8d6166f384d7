#pragma once

// The one launch option that a player sets on Steam so that Wine loads
// every loader of the game's folder that needs it: one WINEDLLOVERRIDES
// before %command%, the loaders' names in one entry, and whatever the
// game's options already hold kept as typed.

#include <string>
#include <string_view>
#include <vector>

namespace check {

// The whole new launch options that set each of `loader_names` ("winmm.dll",
// "dinput8.dll", in any order, each once) native then builtin:
// WINEDLLOVERRIDES="dinput8,winmm=n,b" %command%, names in name order.
// Given the game's `options` as they are now, their words are kept: the
// assignment goes first (WINEDLLOVERRIDES="dinput8=n,b" PROTON_LOG=1
// %command%); options without %command%, which are the game's arguments,
// follow a %command% of the new option's own; and a WINEDLLOVERRIDES of
// their shell prefix keeps its entries, the loaders' entry added after a
// ';' (WINEDLLOVERRIDES="d3d11=n;dinput8=n,b" %command%), as the later
// entry counts. Options that the shell cannot read (a quote never closed)
// are left out, since nothing added to them would run.
std::wstring combined_launch_option(const std::vector<std::wstring>& loader_names,
                                    std::wstring_view options = {});

}  // namespace check
