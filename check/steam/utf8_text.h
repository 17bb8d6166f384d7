#pragma once

// Steam's files are UTF-8; the check's names and paths are UTF-16.

#include <string>
#include <string_view>

namespace check {

// `bytes` as UTF-16: each byte that begins no well-formed sequence (a
// stray continuation, an overlong form, a surrogate, a sequence cut short)
// becomes U+FFFD, so that a damaged name never matches a real one.
std::wstring wide_from_utf8(std::string_view bytes);

}  // namespace check
