#pragma once

// The names a plugin loader takes: those of the DLLs that games load and
// that a loader stands in for.

#include <string_view>

namespace check {

// Whether `file_name` ("dinput8.dll", in any case) is one of them.
bool is_loader_name(std::wstring_view file_name);

}  // namespace check
