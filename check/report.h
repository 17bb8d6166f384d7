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

ProgramReport check_program(const std::wstring& path);

}  // namespace check
