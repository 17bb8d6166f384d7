#pragma once

// The plugin loaders of a game's folder, and how a program of that folder
// comes to load each. A loader is a DLL that stands in for one the game
// loads and loads every .asi file it finds; every such loader names the
// files it looks for, so a DLL whose file holds the text ".asi" is one.

#include <cstdint>
#include <string>
#include <vector>

#include "check/program/file_reader.h"
#include "check/program/program_headers.h"

namespace check {

struct Loader {
    std::wstring name;  // as the folder spells it, "dinput8.dll"
    bool sixty_four_bit;
    // Whether it also looks in plugins\ and in scripts\: its file names
    // the folder, as loaders build their search paths from the names.
    bool looks_in_plugins = false;
    bool looks_in_scripts = false;
};

// How a program comes to load a loader.
enum class LoaderReach { imports, names, does_not_name };

// The loaders directly in `folder`, in name order. A file of at least
// kSplitFileSize bytes is searched by several threads at once, each taking
// parts of kSplitPartSize bytes in turn; a word may straddle two parts.
constexpr std::uint64_t kSplitFileSize = 16 * std::uint64_t{ReadOnlyFile::kPieceSize};
constexpr std::uint64_t kSplitPartSize = 8 * std::uint64_t{ReadOnlyFile::kPieceSize};
std::vector<Loader> loaders_in(const std::wstring& folder);
// The same, with the names of the DLLs there that a loader could be,
// by their names, but that another program holds unread, in name order.
std::vector<Loader> loaders_in(const std::wstring& folder, std::vector<std::wstring>& held);

// For each of `loaders`, in their order, whether the program imports it,
// names it in its file, or does neither.
std::vector<LoaderReach> program_reach(const ReadOnlyFile& file, const ProgramHeaders& headers,
                                       const std::vector<Loader>& loaders);

// One line for each of `loaders`, saying how the program reaches it.
std::vector<std::wstring> program_loader_lines(const std::vector<Loader>& loaders,
                                               const std::vector<LoaderReach>& reach);

}  // namespace check
