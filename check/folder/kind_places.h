#pragma once

// Where a loader of a known kind looks and what its settings decide: for
// the folder as a whole, and for one program of it, whose name its
// per-program folders and settings carry.

#include <string>
#include <string_view>
#include <vector>

#include "check/folder/loader_kinds.h"
#include "check/folder/loader_places.h"

namespace check {

// The places of the loader `name` ("dinput8.dll") of `kind` in `folder`, a
// full path, taking the program to be started from its own folder, before
// any program's own settings; `dlls` are the names of the folder's DLLs,
// among which its companion must be.
LoaderPlaces kind_places(const std::wstring& folder, const std::wstring& name, const LoaderKind& kind,
                         const std::vector<std::wstring>& dlls);

// Those places for the program `program` ("game.exe"): its own subfolders,
// settings and exclusions added.
LoaderPlaces program_places(const std::wstring& folder, const LoaderPlaces& places, const LoaderKind& kind,
                            std::wstring_view program);

// The companion's file name for the loader `name`, "xhooked.dll".
std::wstring companion_name(const std::wstring& name, const LoaderKind& kind);

// Whether the loader, placed as `places`, loads the file `name` in
// `relative_folder` ("" or ending in a backslash) of its base, as the
// folder's own path goes.
bool loads_file(const LoaderPlaces& places, std::wstring_view relative_folder, std::wstring_view name);

// Whether it would load the file but for its name: a name ending in .asi
// in another case, where it loads only names holding ".asi" as they are.
bool loads_but_for_case(const LoaderPlaces& places, std::wstring_view relative_folder,
                        std::wstring_view name);

// Whether it would load the file but for its exclusion list.
bool loads_but_for_exclusion(const LoaderPlaces& places, std::wstring_view relative_folder,
                             std::wstring_view name);

}  // namespace check
