/*
 * Brings the different spellings of a path to one backslash form, then reads a library, an install
 * folder or an AppID out of it. The searches split the normalised path into parts and look for
 * marker folders from the end backwards, so the innermost match wins. All of it works on text
 * alone: no disk is touched, and `..` is not resolved.
 */
#include "check/steam/steam_paths.h"

#include <vector>

#include "check/platform/file_names.h"

namespace check {
namespace {

bool starts_with(std::wstring_view text, std::wstring_view start) {
    return text.size() >= start.size() && same_name(text.substr(0, start.size()), start);
}

// The parts are views into the caller's string, which must outlive them; that is why the searches
// below hold the normalised path in a local.
std::vector<std::wstring_view> parts_of(std::wstring_view path) {
    std::vector<std::wstring_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(L'\\', start), path.size());
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

std::wstring joined(const std::vector<std::wstring_view>& parts, std::size_t count) {
    std::wstring path;
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) {
            path += L'\\';
        }
        path += parts[i];
    }
    // A drive alone keeps its backslash: "Z:" alone names the drive's
    // current folder.
    if (count == 1 && path.size() == 2 && path[1] == L':') {
        path += L'\\';
    }
    return path;
}

}  // namespace

std::wstring windows_path(std::wstring_view given) {
    std::wstring_view rest = given;
    if (starts_with(rest, L"\\??\\") || starts_with(rest, L"\\\\?\\")) {
        rest.remove_prefix(4);
        if (starts_with(rest, L"unix\\") || starts_with(rest, L"unix/")) {
            rest.remove_prefix(4);
        }
    }
    std::wstring path;
    if (!rest.empty() && (rest.front() == L'/' || rest.front() == L'\\') && !starts_with(rest, L"\\\\")) {
        path = L"Z:";
    } else if (starts_with(rest, L"\\\\")) {
        // A network path keeps its two leading backslashes.
        path = L"\\";
    }
    for (const wchar_t c : rest) {
        const wchar_t shown = c == L'/' ? L'\\' : c;
        // While `path` is a single backslash, the second one of a network path is let through;
        // after that, repeated ones are dropped.
        if (shown == L'\\' && !path.empty() && path.back() == L'\\' && path != L"\\") {
            continue;
        }
        path += shown;
    }
    while (path.size() > 3 && path.back() == L'\\') {
        path.pop_back();
    }
    return path;
}

bool same_path(std::wstring_view a, std::wstring_view b) {
    return same_name(windows_path(a), windows_path(b));
}

std::optional<LibraryPlace> library_place(std::wstring_view game_folder) {
    const std::wstring path = windows_path(game_folder);
    const std::vector<std::wstring_view> parts = parts_of(path);
    // `i` stops at 1, so at least one part is left for the library.
    // `Z:\Lib\steamapps\common\Game\bin` matches at i = 2 and gives `Z:\Lib` and `Game`.
    for (std::size_t i = parts.size(); i-- > 1;) {
        if (i + 2 < parts.size() && same_name(parts[i], L"steamapps") && same_name(parts[i + 1], L"common")) {
            return LibraryPlace{joined(parts, i), std::wstring(parts[i + 2])};
        }
    }
    return std::nullopt;
}

std::optional<std::wstring> compatdata_app_id(std::wstring_view prefix_path) {
    const std::wstring path = windows_path(prefix_path);
    const std::vector<std::wstring_view> parts = parts_of(path);
    for (std::size_t i = parts.size(); i-- > 0;) {
        if (i + 1 < parts.size() && same_name(parts[i], L"compatdata") && is_steam_number(parts[i + 1])) {
            return std::wstring(parts[i + 1]);
        }
    }
    return std::nullopt;
}

bool is_steam_number(std::wstring_view text) {
    // This bounds the length, not the value: 9999999999 passes, though it does not fit in 32 bits.
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of(L"0123456789") != std::wstring_view::npos) {
        return false;
    }
    return text.find_first_not_of(L'0') != std::wstring_view::npos;
}

}  // namespace check
