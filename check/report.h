#pragma once

// What the check tells of one program file: which known build it is, where
// the plugin's patch sites lie in it and what they hold, and whether the
// plugin will patch it, by the same table and rules as the plugin itself.

#include <string>
#include <vector>

namespace check {

struct ProgramReport {
    std::vector<std::wstring> lines;  // the lines printed under the file's name
    bool checked;                     // false when the file could not be checked
};

class GameFolders;
class ProgramFile;

// The report on the program at `path`. With `folders`, a program that could
// be checked also gets a line for each loader of its folder, found there
// once for all the programs of that folder.
ProgramReport check_program(const std::wstring& path, GameFolders* folders = nullptr);

// The same, opening the file through `program`, which has opened none.
ProgramReport check_program(ProgramFile& program, const std::wstring& path, GameFolders* folders = nullptr);

}  // namespace check
