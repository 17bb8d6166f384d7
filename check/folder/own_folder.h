#pragma once

// The programs beside the check itself: what it checks when it is started
// without arguments, as a player does by double-clicking it in the game's
// folder.

#include <string>
#include <string_view>
#include <vector>

#include "check/platform/folder_listing.h"
#include "check/platform/own_path.h"

namespace check {

// The folder that holds vasperine-check.exe, whatever the current one is.
std::wstring own_folder();

// Whether a name that a search for "*.exe" found is a program's: the
// search also matches the short names the platform gives to longer
// extensions ("game.exe_old" as "GAME~1.EXE"), so the long name decides.
bool is_program_name(std::wstring_view name);

// The check's own folder as listed once in this run: its programs, its
// loaders and its copies of the plugin come from the one listing, which a
// folder of many thousand entries makes worth sharing.
const FolderListing& own_folder_listing();

// The listing of `folder`: the one of own_folder_listing() when it is the
// check's own folder, else a new one, kept in `listed`.
const FolderListing& listing_of(const std::wstring& folder, FolderListing& listed);

// The names of the programs in `folder`, in name order, without the
// check's own.
std::vector<std::wstring> programs_in(const std::wstring& folder);

// The same, leaving out the file named `own_name`. Names are compared, and
// sorted, as the platform compares file names: without regard to case.
std::vector<std::wstring> programs_in(const std::wstring& folder, std::wstring_view own_name);

}  // namespace check
