#pragma once

// The whole report of one run: for each folder checked, its heading and
// the answer, first; then the details, each program's block, each
// folder's and the running game's, as support reads them.

#include <string>
#include <vector>

namespace check {

class GameFolders;

// A file to check.
struct Target {
    std::wstring shown;  // the file as named, or its name beside the check
    std::wstring path;
};

struct WholeReport {
    std::vector<std::wstring> lines;
    bool all_checked;  // every file could be checked
};

// The report on `targets`. `folders` holds the folders to report on beside
// those of the files, such as the check's own when it was given none.
WholeReport whole_report(const std::vector<Target>& targets, GameFolders& folders);

}  // namespace check
