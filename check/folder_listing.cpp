/*
 * Compares and splits Windows file names, and lists the files in a folder that have a given
 * extension. Equality, order and the extension test all rest on one ordinal comparison that
 * ignores case, so the filter in files_in and its sort agree on which names are alike. files_in
 * returns bare names, which path_in can join to the folder again.
 */
#include "folder_listing.h"

#include <windows.h>

#include <algorithm>

#include "file_reader.h"

namespace check {
namespace {

int compare_names(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE);
}

}  // namespace

bool same_name(std::wstring_view a, std::wstring_view b) {
    return compare_names(a, b) == CSTR_EQUAL;
}

bool name_before(std::wstring_view a, std::wstring_view b) {
    return compare_names(a, b) == CSTR_LESS_THAN;
}

bool has_extension(std::wstring_view name, std::wstring_view extension) {
    // The size test must come first: with a shorter name the subtraction would wrap and substr
    // would throw. It is strict, so ".dll" alone fails, while "a.DLL" passes with its last four
    // characters compared.
    return name.size() > extension.size() &&
           same_name(name.substr(name.size() - extension.size()), extension);
}

std::wstring_view name_part(std::wstring_view path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

std::wstring folder_part(std::wstring_view path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? L"." : std::wstring(path.substr(0, slash));
}

std::wstring path_in(const std::wstring& folder, std::wstring_view name) {
    std::wstring path = folder;
    path += L'\\';
    path += name;
    return path;
}

std::vector<std::wstring> files_in(const std::wstring& folder, std::wstring_view extension) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    // A folder named with a trailing backslash is the same folder; the long
    // form of a path takes no doubled one.
    const std::wstring base = folder.substr(0, folder.find_last_not_of(L'\\') + 1);
    // Both "C:\game" and "C:\game\" give "C:\game\*.dll" here for the extension ".dll".
    const std::wstring pattern = long_path_form(base + L"\\*" + std::wstring(extension));
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    // A search that fails and one that matches nothing both end here, so a caller can't tell them
    // apart by the empty list.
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
