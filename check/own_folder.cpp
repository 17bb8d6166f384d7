/*
 * Finds the running program's own path and lists the other programs in a folder. own_path supplies
 * the full path; own_folder keeps what stands before its last separator, and the one-argument
 * programs_in takes the file name after it. That name goes to the two-argument overload, which
 * searches, leaves out the name and sorts the rest.
 */
#include "own_folder.h"

#include <windows.h>

#include <algorithm>

namespace check {
namespace {

std::wstring_view name_part(std::wstring_view path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

int compare_names(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE);
}

}  // namespace

std::wstring own_path(std::size_t first_buffer_length) {
    // At least one character is needed, since doubling an empty buffer would never make it grow.
    // Starting at 4, a path of 10 characters takes buffers of 4, 8 and 16.
    std::wstring path(std::max<std::size_t>(first_buffer_length, 1), L'\0');
    for (;;) {
        // The call returns 0 on failure, which is below the buffer's size, so the path comes back
        // empty and own_folder answers ".".
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that fills the buffer may have been cut short.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring own_folder() {
    const std::wstring path = own_path();
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

bool is_program_name(std::wstring_view name) {
    constexpr std::wstring_view kSuffix = L".exe";
    return name.size() > kSuffix.size() &&
           compare_names(name.substr(name.size() - kSuffix.size()), kSuffix) == CSTR_EQUAL;
}

std::vector<std::wstring> programs_in(const std::wstring& folder) {
    const std::wstring path = own_path();
    // The name is a view into `path`, which has to live until the call returns.
    return programs_in(folder, name_part(path));
}

std::vector<std::wstring> programs_in(const std::wstring& folder, std::wstring_view own_name) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*.exe").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring_view name = found.cFileName;
        // The own name is matched without its folder, so a file of that name is left out of
        // whichever folder is listed.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && is_program_name(name) &&
            compare_names(name, own_name) != CSTR_EQUAL) {
            names.emplace_back(name);
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return compare_names(a, b) == CSTR_LESS_THAN;
    });
    return names;
}

}  // namespace check
