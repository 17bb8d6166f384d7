#pragma once

// The programs beside the check itself: what it checks when it is started
// without arguments, as a player does by double-clicking it in the game's
// folder.

#include <string>
#include <vector>

namespace check {

// The folder that holds vasperine-check.exe, whatever the current one is.
std::wstring own_folder();

// The names of the *.exe files in `folder`, in name order, without the
// check's own.
std::vector<std::wstring> programs_in(const std::wstring& folder);

}  // namespace check
