#include "check/platform/folder_listing.h"

#include <windows.h>

#include <algorithm>

namespace check {

namespace {

bool by_name(const std::wstring& a, const std::wstring& b) {
    return name_before(a, b);
}

// `folder` and a pattern in it, in the long form of a path: a folder named
// with a trailing backslash is the same folder, and the long form takes no
// doubled one.
std::wstring pattern_in(const std::wstring& folder, std::wstring_view pattern) {
    const std::wstring base = folder.substr(0, folder.find_last_not_of(L'\\') + 1);
    return long_path_form(base + L"\\" + std::wstring(pattern));
}

}  // namespace

FolderEntries entries_in(const std::wstring& folder, std::wstring_view extension) {
    FolderEntries entries;
    WIN32_FIND_DATAW found;
    // One listing for both, without the short names, in large batches: a
    // game's folder may hold thousands of subfolders.
    HANDLE search = FindFirstFileExW(pattern_in(folder, L"*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return entries;
    }
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            if (has_extension(name, extension)) {
                entries.files.push_back(name);
            }
        } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && name != L"." &&
                   name != L"..") {
            entries.folders.push_back(name);
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    std::sort(entries.files.begin(), entries.files.end(), by_name);
    std::sort(entries.folders.begin(), entries.folders.end(), by_name);
    return entries;
}

std::vector<std::wstring> files_in(const std::wstring& folder, std::wstring_view extension) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern_in(folder, L"*" + std::wstring(extension)).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && has_extension(name, extension)) {
            names.push_back(name);
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    std::sort(names.begin(), names.end(), by_name);
    return names;
}

}  // namespace check
