#include "check/folder/folder_listing.h"

#include <windows.h>

#include <algorithm>

#include "check/program/file_reader.h"

namespace check {

std::vector<std::wstring> files_in(const std::wstring& folder, std::wstring_view extension) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    // A folder named with a trailing backslash is the same folder; the long
    // form of a path takes no doubled one.
    const std::wstring base = folder.substr(0, folder.find_last_not_of(L'\\') + 1);
    const std::wstring pattern = long_path_form(base + L"\\*" + std::wstring(extension));
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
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
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return name_before(a, b); });
    return names;
}

}  // namespace check
