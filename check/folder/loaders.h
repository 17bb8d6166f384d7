#pragma once

// The plugin loaders of a game's folder, and how a program of that folder
// comes to load each. A loader is a DLL that stands in for one the game
// loads and loads every .asi file it finds; every such loader names the
// files it looks for, so a DLL whose file holds the text ".asi" is one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/folder/loader_places.h"
#include "check/platform/file_reader.h"

namespace check {

struct Loader {
    std::wstring name;  // as the folder spells it, "dinput8.dll"
    bool sixty_four_bit = false;
    // Where it looks: its file names the subfolders, as loaders build their
    // search paths from the names.
    LoaderPlaces places;
    // It finds and loads names through ANSI calls: its file holds ".asi"
    // in narrow text (one that holds it only in wide text reads wide names).
    bool reads_ansi_names = false;
    // And it builds full paths from its folder's, which the ANSI code page
    // must spell: a narrow ".asi" other than in the relative pattern
    // .\*.asi, which searches the current folder whatever its path.
    bool builds_ansi_paths = false;
};

// How a program comes to load a loader.
enum class LoaderReach { imports, names, does_not_name };

// The loaders directly in `folder`, in name order. A file of at least
// kSplitFileSize bytes is searched by several threads at once, each taking
// parts of kSplitPartSize bytes in turn; a word may straddle two parts.
constexpr std::uint64_t kSplitFileSize = 16 * std::uint64_t{ReadOnlyFile::kPieceSize};
constexpr std::uint64_t kSplitPartSize = 8 * std::uint64_t{ReadOnlyFile::kPieceSize};
std::vector<Loader> loaders_in(const std::wstring& folder);
// The same, with the names of the DLLs there that another program holds
// unread, any of which may be a loader, in name order.
std::vector<Loader> loaders_in(const std::wstring& folder, std::vector<std::wstring>& held);

// For each of `loaders`, in their order, whether the program, which
// imports the DLLs `imported` (as imported_dlls gives them), imports it,
// names it in its file, or does neither.
std::vector<LoaderReach> program_reach(const ReadOnlyFile& file, const std::vector<std::string>& imported,
                                       const std::vector<Loader>& loaders);

// For a program that imports none of the 32-bit `loaders` (or with none
// in its folder), which of the names plugin loaders are made as it
// imports, in name order: a loader renamed to one of them loads with it.
// Nothing for a program that imports one, nor one of the `held` DLLs,
// which another program holds unread and may be loaders.
std::optional<std::vector<std::wstring>> imported_loader_names(const std::vector<std::string>& imported,
                                                               const std::vector<Loader>& loaders,
                                                               const std::vector<LoaderReach>& reach,
                                                               const std::vector<std::wstring>& held = {});

}  // namespace check
