#include "bench/game_folder.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <vector>

#include "bench/filler_dll.h"

namespace bench {
namespace {

constexpr int kDllCount = 100;
// Must stay a multiple of 512, as filler_dll() requires of its size.
constexpr std::size_t kDllSize = 4 * 1024 * 1024;
constexpr std::uint32_t kFillerSeed = 0x5EED0001;

// The DLLs that act as plugin loaders, a few among many, in both of the
// forms that loaders keep their pattern in.
struct Loader {
    int index;
    LoaderText text;
};
// Two loaders of each form; the indexes must lie below kDllCount to have any effect.
constexpr Loader kLoaders[] = {
    {3, LoaderText::narrow},
    {38, LoaderText::wide},
    {61, LoaderText::narrow},
    {97, LoaderText::wide},
};

LoaderText loader_text_of(int index) {
    for (const Loader& loader : kLoaders) {
        if (loader.index == index) {
            return loader.text;
        }
    }
    return LoaderText::none;
}

// Pads to three digits, so 7 gives "lib007.dll"; its ten characters and terminator fit the buffer.
std::wstring dll_name(int index) {
    wchar_t name[16];
    std::swprintf(name, sizeof name / sizeof name[0], L"lib%03d.dll", index);
    return name;
}

// Reads the thread's last error, so it has to be called before another system call can replace
// that value.
std::wstring failure(const wchar_t* what, const std::wstring& path) {
    return std::wstring(what) + L" " + path + L": error " + std::to_wstring(GetLastError());
}

// Leaves `folder` existing and without files, so that files of an earlier
// run do not add to what is read.
std::wstring empty_folder(const std::wstring& folder) {
    // Creates only the last part of the path, so the parent must exist. A folder that is already
    // there is no failure.
    if (CreateDirectoryW(folder.c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS) {
        return failure(L"cannot make", folder);
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return failure(L"cannot list", folder);
    }
    std::wstring problem;
    do {
        const std::wstring path = folder + L"\\" + found.cFileName;
        // The attribute test passes over "." and ".." and leaves subfolders alone. The first file
        // that cannot be deleted ends the loop, and the search handle is still closed.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && DeleteFileW(path.c_str()) == 0) {
            problem = failure(L"cannot remove", path);
        }
    } while (problem.empty() && FindNextFileW(search, &found) != 0);
    FindClose(search);
    return problem;
}

std::wstring write_file(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return failure(L"cannot create", path);
    }
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // The message is made before CloseHandle, which could change the last error. A short write
    // counts as a failure too.
    std::wstring problem = wrote == 0 || written != bytes.size() ? failure(L"cannot write", path) : L"";
    CloseHandle(file);
    return problem;
}

// A DLL of `size` bytes, a multiple of the filler's block, written block
// by block: one 3 GiB file is more than a 32-bit process can hold.
std::wstring write_huge_dll(const std::wstring& path, std::uint64_t size) {
    constexpr std::size_t kBlockSize = 4 * 1024 * 1024;
    std::vector<std::uint8_t> block = filler_dll(kBlockSize, kFillerSeed, LoaderText::none);
    const std::vector<std::uint8_t> later_block = block;
    write_filler_dll_headers(block.data(), static_cast<std::size_t>(size));
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return failure(L"cannot create", path);
    }
    std::wstring problem;
    for (std::uint64_t written = 0; problem.empty() && written < size; written += kBlockSize) {
        const std::vector<std::uint8_t>& bytes = written == 0 ? block : later_block;
        DWORD wrote = 0;
        if (WriteFile(file, bytes.data(), kBlockSize, &wrote, nullptr) == 0 || wrote != kBlockSize) {
            problem = failure(L"cannot write", path);
        }
    }
    CloseHandle(file);
    return problem;
}

// The FALSE argument lets the copy replace an existing file.
std::wstring copy_file(const std::wstring& from, const std::wstring& to) {
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0 ? L"" : failure(L"cannot copy to", to);
}

// A tree of folders as a game's data keeps them, four deep below data\,
// eight folders in each, with a small file and another mod's .asi in each
// folder: the check walks it for copies of the plugin, three folders deep.
constexpr int kTreeWidth = 8;
constexpr int kTreeDepth = 4;

std::wstring write_tree(const std::wstring& folder, int depth) {
    if (CreateDirectoryW(folder.c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS) {
        return failure(L"cannot make", folder);
    }
    std::wstring problem = write_file(folder + L"\\notes.txt", std::vector<std::uint8_t>(512, 'n'));
    if (problem.empty()) {
        problem = write_file(folder + L"\\other.asi", std::vector<std::uint8_t>(512, 'a'));
    }
    for (int i = 0; problem.empty() && depth < kTreeDepth && i < kTreeWidth; ++i) {
        problem = write_tree(folder + L"\\part" + std::to_wstring(i), depth + 1);
    }
    return problem;
}

// A data tree as write_tree makes it, `width` folders in each, four deep,
// each folder with `files` small files, one of them another mod's .asi.
std::wstring write_wide_tree(const std::wstring& folder, int depth, int width, int files) {
    if (CreateDirectoryW(folder.c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS) {
        return failure(L"cannot make", folder);
    }
    const std::vector<std::uint8_t> small(256, 'd');
    std::wstring problem = write_file(folder + L"\\other.asi", small);
    for (int i = 1; problem.empty() && i < files; ++i) {
        problem = write_file(folder + L"\\data" + std::to_wstring(i) + L".bin", small);
    }
    for (int i = 0; problem.empty() && depth < kTreeDepth && i < width; ++i) {
        problem = write_wide_tree(folder + L"\\part" + std::to_wstring(i), depth + 1, width, files);
    }
    return problem;
}

// The program and the check, as every game folder holds them.
std::wstring write_game_and_check(const std::wstring& folder, const std::wstring& program,
                                  const std::wstring& check) {
    std::wstring problem = copy_file(program, folder + L"\\game.exe");
    return problem.empty() ? copy_file(check, folder + L"\\" + kCheckName) : problem;
}

}  // namespace

// GetFullPathNameW returns the length without the terminator when the path fits, but the needed
// size with it when it does not. A 300-character result thus first returns 301; the buffer grows
// to 301, and the next call returns 300, which is below the size and ends the loop. On failure the
// path comes back unchanged.
std::wstring full_path(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return path;
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

std::wstring write_game_folder(const std::wstring& folder, const std::wstring& program,
                               const std::wstring& check) {
    std::wstring problem = empty_folder(folder);
    for (int i = 0; problem.empty() && i < kDllCount; ++i) {
        const std::uint32_t seed = kFillerSeed + static_cast<std::uint32_t>(i);
        problem = write_file(folder + L"\\" + dll_name(i), filler_dll(kDllSize, seed, loader_text_of(i)));
    }
    if (problem.empty()) {
        problem = write_tree(folder + L"\\data", 1);
    }
    if (problem.empty()) {
        problem = copy_file(program, folder + L"\\game.exe");
    }
    if (problem.empty()) {
        problem = copy_file(check, folder + L"\\" + kCheckName);
    }
    return problem;
}

void remove_folder(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            const std::wstring path = folder + L"\\" + name;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                DeleteFileW(path.c_str());
            } else if (name != L"." && name != L"..") {
                remove_folder(path);
            }
        } while (FindNextFileW(search, &found) != 0);
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

std::wstring write_huge_dll_folder(const std::wstring& folder, std::uint64_t dll_size,
                                   const std::wstring& program, const std::wstring& check) {
    std::wstring problem = empty_folder(folder);
    if (problem.empty()) {
        problem = write_huge_dll(folder + L"\\engine.dll", dll_size);
    }
    if (problem.empty()) {
        problem = copy_file(program, folder + L"\\game.exe");
    }
    if (problem.empty()) {
        problem = copy_file(check, folder + L"\\" + kCheckName);
    }
    return problem;
}

}  // namespace bench

namespace bench {

std::wstring write_large_dlls_folder(const std::wstring& folder, int dll_count, std::uint64_t dll_size,
                                     const std::wstring& program, const std::wstring& check) {
    remove_folder(folder);
    std::wstring problem = empty_folder(folder);
    // One filler for all but the loader, so that making 2 GiB stays quick;
    // the file cache holds each file apart all the same.
    const std::vector<std::uint8_t> loader =
        filler_dll(static_cast<std::size_t>(dll_size), kFillerSeed, LoaderText::narrow);
    const std::vector<std::uint8_t> other =
        filler_dll(static_cast<std::size_t>(dll_size), kFillerSeed + 1, LoaderText::none);
    for (int i = 0; problem.empty() && i < dll_count; ++i) {
        problem = write_file(folder + L"\\" + dll_name(i), i == 0 ? loader : other);
    }
    return problem.empty() ? write_game_and_check(folder, program, check) : problem;
}

std::wstring write_flat_folder(const std::wstring& folder, int file_count, int dll_count,
                               const std::wstring& program, const std::wstring& check) {
    remove_folder(folder);
    std::wstring problem = empty_folder(folder);
    constexpr std::size_t kFlatDllSize = 1024 * 1024;
    for (int i = 0; problem.empty() && i < dll_count; ++i) {
        const std::uint32_t seed = kFillerSeed + static_cast<std::uint32_t>(i);
        problem = write_file(folder + L"\\" + dll_name(i),
                             filler_dll(kFlatDllSize, seed, i == 0 ? LoaderText::wide : LoaderText::none));
    }
    const std::vector<std::uint8_t> small(256, 'd');
    for (int i = dll_count + 2; problem.empty() && i < file_count; ++i) {
        problem = write_file(folder + L"\\data" + std::to_wstring(i) + L".pak", small);
    }
    return problem.empty() ? write_game_and_check(folder, program, check) : problem;
}

std::wstring write_tree_folder(const std::wstring& folder, int file_count, const std::wstring& program,
                               const std::wstring& check) {
    remove_folder(folder);
    std::wstring problem = empty_folder(folder);
    constexpr std::size_t kTreeDllSize = 1024 * 1024;
    for (int i = 0; problem.empty() && i < 2; ++i) {
        problem = write_file(folder + L"\\" + dll_name(i),
                             filler_dll(kTreeDllSize, kFillerSeed + static_cast<std::uint32_t>(i),
                                        i == 0 ? LoaderText::narrow : LoaderText::none));
    }
    // Eight folders in each, four deep: 4680 folders.
    constexpr int kWidth = 8;
    constexpr int kFolders =
        kWidth + kWidth * kWidth + kWidth * kWidth * kWidth + kWidth * kWidth * kWidth * kWidth;
    if (problem.empty()) {
        problem = write_wide_tree(folder + L"\\data", 1, kWidth, std::max(1, file_count / kFolders));
    }
    return problem.empty() ? write_game_and_check(folder, program, check) : problem;
}

std::wstring write_empty_folder(const std::wstring& top, const std::wstring& folder,
                                const std::wstring& check) {
    remove_folder(top);
    for (std::size_t at = top.size(); at != std::wstring::npos; at = folder.find(L'\\', at + 1)) {
        const std::wstring step = folder.substr(0, at);
        if (CreateDirectoryW(step.c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS) {
            return failure(L"cannot make", step);
        }
    }
    if (CreateDirectoryW(folder.c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS) {
        return failure(L"cannot make", folder);
    }
    return copy_file(check, folder + L"\\" + kCheckName);
}

}  // namespace bench
