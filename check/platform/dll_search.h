#pragma once

// The check runs in a game's folder, among DLLs named like the platform's
// own (plugin loaders stand in for them). It must never load one of them:
// whatever the platform or the check loads by name is taken from the
// system folder.

namespace check {

// Limits this process's search for DLLs loaded by name to the system
// folder, where the platform offers it (Windows 8 on, Windows 7 with its
// update, Wine). Where it does not, it takes the current folder out of the
// search. The DLLs the check imports are ones that Windows always takes
// from its system folder.
void search_dlls_in_system_folder_only();

}  // namespace check
