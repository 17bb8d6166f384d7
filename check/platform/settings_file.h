#pragma once

// Settings files ("name.ini": [Section] lines of Key=value) read through the
// platform's own calls, as the programs that keep their settings in them
// read them: the same text, and the same number from it.

#include <string>
#include <vector>

namespace check {

struct SettingsValue {
    bool present = false;  // the file holds the key in the section
    std::wstring text;     // as the platform gives it: trimmed, its quotes taken off
    int number = 0;        // as the platform reads it as a number: "true" is 0
};

// The key `key` of section `section` in the file at `path`, a full path.
SettingsValue settings_value(const std::wstring& path, const wchar_t* section, const wchar_t* key);

// The lines of section `section` in the file at `path`, as the platform
// gives them: "key=value", or the line as it is where it holds no '=';
// empty and comment lines left out.
std::vector<std::wstring> settings_section_lines(const std::wstring& path, const wchar_t* section);

}  // namespace check
