#include "check/platform/folder_listing.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace check {

namespace {

// `folder` and a pattern in it, in the long form of a path: a folder named
// with a trailing backslash is the same folder, and the long form takes no
// doubled one.
std::wstring pattern_in(const std::wstring& folder, std::wstring_view pattern) {
    const std::wstring base = folder.substr(0, folder.find_last_not_of(L'\\') + 1);
    return long_path_form(base + L"\\" + std::wstring(pattern));
}

std::vector<std::wstring> names_of(const std::vector<ListedFile>& files) {
    std::vector<std::wstring> names;
    names.reserve(files.size());
    for (const ListedFile& file : files) {
        names.push_back(file.name);
    }
    return names;
}

// Whether `name` holds `text` anywhere, in any ASCII case.
bool holds_text(std::wstring_view name, std::wstring_view text) {
    for (std::size_t at = 0; at + text.size() <= name.size(); ++at) {
        if (same_name(name.substr(at, text.size()), text)) {
            return true;
        }
    }
    return false;
}

// The names of `files` that hold `extension` but do not end in it.
std::vector<std::wstring> holding_names(const std::vector<ListedFile>& files, std::wstring_view extension) {
    std::vector<std::wstring> names;
    for (const ListedFile& file : files) {
        if (!has_extension(file.name, extension) && holds_text(file.name, extension)) {
            names.push_back(file.name);
        }
    }
    return names;
}

// The folder's entries, each file that `keep` keeps and every folder.
template <typename Keep>
FolderListing listed(const std::wstring& folder, Keep&& keep) {
    FolderListing listing;
    WIN32_FIND_DATAW found;
    // Every entry, so that one listing serves every kind of file the check
    // looks for: the platform reads the whole folder for any pattern.
    HANDLE search = FindFirstFileExW(pattern_in(folder, L"*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return listing;
    }
    do {
        std::wstring_view name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            if (keep(name)) {
                listing.files.push_back(
                    {std::wstring(name), (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow});
            }
        } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && name != L"." &&
                   name != L"..") {
            listing.folders.emplace_back(name);
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    std::sort(listing.files.begin(), listing.files.end(),
              [](const ListedFile& a, const ListedFile& b) { return name_before(a.name, b.name); });
    std::sort(listing.folders.begin(), listing.folders.end(),
              [](const std::wstring& a, const std::wstring& b) { return name_before(a, b); });
    return listing;
}

}  // namespace

FolderListing list_folder(const std::wstring& folder) {
    return listed(folder, [](std::wstring_view) { return true; });
}

std::vector<ListedFile> files_with(const FolderListing& listing, std::wstring_view extension) {
    std::vector<ListedFile> files;
    for (const ListedFile& file : listing.files) {
        if (has_extension(file.name, extension)) {
            files.push_back(file);
        }
    }
    return files;
}

FolderEntries entries_of(const FolderListing& listing, std::wstring_view extension) {
    return {names_of(files_with(listing, extension)), listing.folders,
            holding_names(listing.files, extension)};
}

FolderEntries entries_in(const std::wstring& folder, std::wstring_view extension) {
    FolderListing listing =
        listed(folder, [extension](std::wstring_view name) { return holds_text(name, extension); });
    return entries_of(listing, extension);
}

std::vector<std::wstring> files_in(const std::wstring& folder, std::wstring_view extension) {
    return entries_in(folder, extension).files;
}

}  // namespace check
