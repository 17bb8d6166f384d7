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
    // As the platform reads it as a number when a program passes it
    // `fallback`: "true" is 0; a value that gives no number ("", "''",
    // spaces) gives `fallback` itself, so a program that passes each file
    // the value of the one before keeps that.
    int number = 0;
    bool keeps_fallback = true;  // `number` is the fallback, not the file's
};

// The key `key` of section `section` in the file at `path`, a full path.
SettingsValue settings_value(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                             int fallback = 0);

// Whether the file at `path` is there but another program holds it so that
// no other may read it: the platform's calls then read it as absent.
bool settings_file_held(const std::wstring& path);

// The lines of section `section` in the file at `path`, as the platform
// gives them: "key=value", or the line as it is where it holds no '=';
// empty and comment lines left out.
std::vector<std::wstring> settings_section_lines(const std::wstring& path, const wchar_t* section);

}  // namespace check
