#pragma once

// The platform's system folder: where Windows keeps its own DLLs and
// programs, and where Wine lays out a file for each DLL of its own.

#include <string>
#include <string_view>

namespace check {

// The system folder's full path, without a trailing backslash.
std::wstring system_folder();

// Whether `folder` holds a file (not a folder) named `name`.
bool folder_holds_file(const std::wstring& folder, std::wstring_view name);

}  // namespace check
