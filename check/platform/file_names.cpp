#include "check/platform/file_names.h"

#include <windows.h>

namespace check {
namespace {

int compare_names(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE);
}

// `path` as the platform builds a full path from it, or "" when it cannot.
std::wstring built_path(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return {};
    }
    std::wstring built(length, L'\0');
    built.resize(GetFullPathNameW(path.c_str(), length, built.data(), nullptr));
    return built;
}

}  // namespace

bool same_name(std::wstring_view a, std::wstring_view b) {
    return compare_names(a, b) == CSTR_EQUAL;
}

bool name_before(std::wstring_view a, std::wstring_view b) {
    // Equal names give false both ways, as a sort's ordering must.
    return compare_names(a, b) == CSTR_LESS_THAN;
}

bool has_extension(std::wstring_view name, std::wstring_view extension) {
    return name.size() > extension.size() &&
           same_name(name.substr(name.size() - extension.size()), extension);
}

// The result is a view into the caller's text and is valid only as long as that text; folder_part
// returns a string of its own.
std::wstring_view name_part(std::wstring_view path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

std::wstring without_extension(std::wstring_view name) {
    return std::wstring(name.substr(0, name.find_last_of(L'.')));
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

std::wstring long_path_form(const std::wstring& full_path) {
    if (full_path.rfind(L"\\\\?\\", 0) == 0) {
        return full_path;
    }
    // A device path ("\\.\C:\...") takes that prefix in place of its own.
    if (full_path.rfind(L"\\\\.\\", 0) == 0) {
        return L"\\\\?\\" + full_path.substr(4);
    }
    if (full_path.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + full_path.substr(2);
    }
    return L"\\\\?\\" + full_path;
}

std::wstring full_path_of(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), length, full.data(), nullptr));
    return full;
}

PathKind path_kind(const std::wstring& full_path, unsigned long& error_code) {
    const DWORD attributes = GetFileAttributesW(long_path_form(full_path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error_code = GetLastError();
        return PathKind::missing;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::folder : PathKind::file;
}

std::wstring folder_changed_in_paths(const std::wstring& root, std::wstring_view relative_folder) {
    // The root as the platform builds it, which the folders' names follow.
    const std::wstring root_built = built_path(path_in(root, L"x"));
    if (root_built.empty()) {
        return {};
    }
    const std::wstring_view root_part = std::wstring_view(root_built).substr(0, root_built.size() - 1);
    for (std::size_t end = relative_folder.find(L'\\'); end != std::wstring_view::npos;
         end = relative_folder.find(L'\\', end + 1)) {
        // Only a name that ends in a dot or a space may lose it.
        if (end == 0 || (relative_folder[end - 1] != L'.' && relative_folder[end - 1] != L' ')) {
            continue;
        }
        std::wstring through(relative_folder.substr(0, end + 1));
        if (built_path(path_in(root, through) + L'x') != std::wstring(root_part) + through + L'x') {
            return through;
        }
    }
    return {};
}

}  // namespace check
