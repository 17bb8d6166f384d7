#include "own_folder.h"

#include <windows.h>

#include <algorithm>

namespace check {
namespace {

std::wstring own_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring name_part(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// File names compare as Windows compares them: without regard to case.
int compare_names(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE);
}

// A pattern of "*.exe" also matches the short names that Windows gives to
// longer extensions ("game.exe1" as "GAME~1.EXE"), so the long name is
// tested again.
bool is_program_name(const std::wstring& name) {
    const std::wstring suffix = L".exe";
    return name.size() > suffix.size() &&
           compare_names(name.substr(name.size() - suffix.size()), suffix) == CSTR_EQUAL;
}

}  // namespace

std::wstring own_folder() {
    const std::wstring path = own_path();
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::vector<std::wstring> programs_in(const std::wstring& folder) {
    const std::wstring self = name_part(own_path());
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*.exe").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && is_program_name(name) &&
            compare_names(name, self) != CSTR_EQUAL) {
            names.push_back(name);
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return compare_names(a, b) == CSTR_LESS_THAN;
    });
    return names;
}

}  // namespace check
