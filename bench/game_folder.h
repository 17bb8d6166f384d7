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

// Makes `folder` hold exactly `dll_count` DLLs of `dll_size` bytes (a
// multiple of 4 MiB), the first of them a loader, with game.exe and the
// check as above: a game whose engine comes in many large parts.
std::wstring write_large_dlls_folder(const std::wstring& folder, int dll_count, std::uint64_t dll_size,
                                     const std::wstring& program, const std::wstring& check);

// Makes `folder` hold `file_count` files directly, `dll_count` of them DLLs
// of 1 MiB (one a loader), the others small data files, with game.exe and
// the check: a game that keeps its data loose beside it.
std::wstring write_flat_folder(const std::wstring& folder, int file_count, int dll_count,
                               const std::wstring& program, const std::wstring& check);

// Makes `folder` hold game.exe, the check, two DLLs (one a loader) and
// data\, a tree of folders four deep holding about `file_count` small
// files, another mod's .asi among them in each folder.
std::wstring write_tree_folder(const std::wstring& folder, int file_count, const std::wstring& program,
                               const std::wstring& check);

// Makes `folder` and the three folders above it, up to `top`, hold nothing
// but the check in `folder`: the check started where there is no game.
std::wstring write_empty_folder(const std::wstring& top, const std::wstring& folder,
                                const std::wstring& check);

// Removes `folder` and everything in it, so that gigabytes and thousands of
// files do not stay behind in the build tree.
void remove_folder(const std::wstring& folder);

}  // namespace bench
