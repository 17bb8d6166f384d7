#pragma once

// The game folder that the folder report benchmark runs the check in:
// many large DLLs, a few of them plugin loaders, one program, and the
// check itself, so that the check's no-argument mode reports the folder.

#include <string>

namespace bench {

// The check's name in the folder, as players keep it.
constexpr wchar_t kCheckName[] = L"vasperine-check.exe";

// `path` as an absolute Windows path, so that names passed in from outside
// Windows reach the processes this starts in one form.
std::wstring full_path(const std::wstring& path);

// Makes `folder` hold exactly lib000.dll to lib099.dll, 4 MiB each, game.exe
// (a copy of `program`) and the check (a copy of `check`), and data\, a
// tree of folders four deep with small files. Returns what went wrong, or
// nothing.
std::wstring write_game_folder(const std::wstring& folder, const std::wstring& program,
                               const std::wstring& check);

}  // namespace bench
