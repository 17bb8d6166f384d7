#pragma once

// The plugin loaders of a game's folder, and how a program of that folder
// comes to load each. A loader is a DLL that stands in for one the game
// loads and loads every .asi file it finds; every such loader names the
// files it looks for, so a DLL whose file holds the text ".asi" is one.

#include <string>
#include <vector>

#include "check/program/file_reader.h"
#include "check/program/program_headers.h"

namespace check {

struct Loader {
    std::wstring name;  // as the folder spells it, "dinput8.dll"
    bool sixty_four_bit;
};

// The loaders directly in `folder`, in name order.
std::vector<Loader> loaders_in(const std::wstring& folder);

// One line for each of `loaders`, in their order, saying whether the
// program imports it, names it in its file, or does neither.
std::vector<std::wstring> program_loader_lines(const ReadOnlyFile& file, const ProgramHeaders& headers,
                                               const std::vector<Loader>& loaders);

}  // namespace check
