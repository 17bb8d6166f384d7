#pragma once

// The files of one folder, as the check lists them: by their long names,
// in name order, compared as Windows compares file names.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/platform/file_names.h"

namespace check {

// A file as the folder's listing gives it: its size plans the work of
// reading it before it is opened.
struct ListedFile {
    std::wstring name;
    std::uint64_t size;
};

// What one folder holds: every file (not folder), and the folders directly
// in it that are no link or junction (whose contents lie elsewhere, or are
// this folder again), each in name order.
struct FolderListing {
    std::vector<ListedFile> files;
    std::vector<std::wstring> folders;
};

// `folder` listed once, without the short names, in large batches: a
// game's folder may hold thousands of files and subfolders. `folder` may
// end in a backslash. Empty when it cannot be listed.
FolderListing list_folder(const std::wstring& folder);

// The files of `listing` whose names end in `extension`, in name order.
std::vector<ListedFile> files_with(const FolderListing& listing, std::wstring_view extension);

// The names of the files (not folders) directly in `folder` that end in
// `extension`, in name order.
std::vector<std::wstring> files_in(const std::wstring& folder, std::wstring_view extension);

// What one folder holds: the names of its files that end in an extension,
// and its folders, as FolderListing gives them.
struct FolderEntries {
    std::vector<std::wstring> files;
    std::vector<std::wstring> folders;
    // The files whose names hold the extension elsewhere, in any case
    // ("a.asi.bak"), in name order.
    std::vector<std::wstring> holding = {};
};

FolderEntries entries_in(const std::wstring& folder, std::wstring_view extension);
FolderEntries entries_of(const FolderListing& listing, std::wstring_view extension);

}  // namespace check
