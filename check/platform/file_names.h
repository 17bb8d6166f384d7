#pragma once

// File names and paths as Windows takes them: compared without regard to
// case, split into name and folder, joined.

#include <string>
#include <string_view>

namespace check {

// File names compare as Windows compares them: without regard to case.
bool same_name(std::wstring_view a, std::wstring_view b);
bool name_before(std::wstring_view a, std::wstring_view b);

// True when `name` ends in `extension` (".dll") and has more before it.
// A search pattern of "*.dll" also matches the short names that Windows
// gives to longer extensions ("x.dll_old" as "X~1.DLL"), so every listing
// tests the long name again.
bool has_extension(std::wstring_view name, std::wstring_view extension);

// The last part of a path, its file's name; all of it when it has no folder.
std::wstring_view name_part(std::wstring_view path);

// A file's name without its extension: "dinput8" for "dinput8.dll".
std::wstring without_extension(std::wstring_view name);

// The folder of a path, without a trailing backslash; "." when it names
// none.
std::wstring folder_part(std::wstring_view path);

// `name`, a file or subfolder name or a relative path, inside `folder`.
std::wstring path_in(const std::wstring& folder, std::wstring_view name);

// The form of a full path that the platform's file calls take at any
// length ("\\?\C:\..." or "\\?\UNC\server\share\...").
std::wstring long_path_form(const std::wstring& full_path);

// `path` made full, as the platform resolves it against the current folder.
std::wstring full_path_of(const std::wstring& path);

// What a full path names: nothing (with the platform's error code), a
// file, or a folder.
enum class PathKind { missing, file, folder };
PathKind path_kind(const std::wstring& full_path, unsigned long& error_code);

// The first folder of `relative_folder` (relative to `root`, ending in a
// backslash) whose name the platform changes when it builds a path through
// it, as it drops a dot at the end of a folder's name: `relative_folder`
// up to and with that folder's backslash, or "" when every name is kept.
// The programs that open a file by such a path reach another one.
std::wstring folder_changed_in_paths(const std::wstring& root, std::wstring_view relative_folder);

}  // namespace check
