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

}  // namespace check
