/*
 * Treats names and paths purely as text, without asking the file system whether they exist. The
 * comparisons share one ordinal, case-blind call, and the splitting functions cut at the last
 * slash of either kind.
 */
#include "check/platform/file_names.h"

#include <windows.h>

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

}  // namespace check
