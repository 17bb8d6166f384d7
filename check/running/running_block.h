#pragma once

// What the check tells of a checked program while it runs: for each of its
// processes, whether Vasperine.asi was loaded into it and from where, which
// of the folder's loaders were, and what the patch site holds now. The
// processes are opened to query and read only; nothing of them changes.

#include <string>
#include <vector>

#include "check/folder/folder_report.h"
#include "check/platform/processes.h"

namespace check {

struct CheckedProgram {
    std::wstring shown;      // the program as its block shows it
    std::wstring full_path;  // as the platform resolves the path given
};

// What the running game's processes tell: their blocks, and each loader
// that a checked program's process loaded from its folder's own file.
struct RunningReport {
    std::vector<std::wstring> lines;
    std::vector<LoadedLoader> loaded;
};

// A block for each running process whose main image is one of `programs`,
// the same file as it was loaded, in the order of `programs`, then by
// process id; never the check's own process. Each program's folder comes
// from `folders`.
RunningReport running_report(const std::vector<CheckedProgram>& programs, GameFolders& folders,
                             const ProcessPlatform& platform = system_processes());

// The blocks alone.
std::vector<std::wstring> running_blocks(const std::vector<CheckedProgram>& programs, GameFolders& folders,
                                         const ProcessPlatform& platform = system_processes());

}  // namespace check
