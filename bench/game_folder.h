#pragma once

// The game folder that the folder report benchmark runs the check in:
// many large DLLs, a few of them plugin loaders, one program, and the
// check itself, so that the check's no-argument mode reports the folder.

#include <cstdint>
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

// Makes `folder` hold exactly one DLL of `dll_size` bytes (a multiple of
// 4 MiB) that is no loader, engine.dll, with game.exe and the check as
// above: the folder whose one file the check reads as much of as it can.
std::wstring write_huge_dll_folder(const std::wstring& folder, std::uint64_t dll_size,
                                   const std::wstring& program, const std::wstring& check);

// Removes `folder` and the files in it, so that gigabytes do not stay
// behind in the build tree.
void remove_folder(const std::wstring& folder);

}  // namespace bench
