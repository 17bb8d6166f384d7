#pragma once

// The path of this process's own program file.

#include <cstddef>
#include <string>

namespace check {

// The platform's usual limit on a path's length; longer paths exist.
constexpr std::size_t kUsualPathLength = 260;

// The path of vasperine-check.exe. The platform cuts a path short at the end
// of the buffer it is given, so the buffer grows, from `first_buffer_length`
// characters, until the whole path fits.
std::wstring own_path(std::size_t first_buffer_length = kUsualPathLength);

}  // namespace check
