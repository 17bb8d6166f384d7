#pragma once

// The files of one folder, as the check lists them: by their long names,
// in name order, compared as Windows compares file names.

#include <string>
#include <string_view>
#include <vector>

#include "check/platform/file_names.h"

namespace check {

// The names of the files (not folders) directly in `folder` that end in
// `extension`, in name order. `folder` may end in a backslash.
std::vector<std::wstring> files_in(const std::wstring& folder, std::wstring_view extension);

// What one folder holds: the names of its files that end in an extension,
// and of the folders directly in it that are no link or junction (whose
// contents lie elsewhere, or are this folder again), each in name order.
struct FolderEntries {
    std::vector<std::wstring> files;
    std::vector<std::wstring> folders;
};

FolderEntries entries_in(const std::wstring& folder, std::wstring_view extension);

}  // namespace check
