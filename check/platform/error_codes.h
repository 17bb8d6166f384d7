#pragma once

// The platform's error codes that the check tells apart, and the
// platform's own words for any of them.

#include <string>

namespace check {

constexpr unsigned long kErrorAccessDenied = 5;
constexpr unsigned long kErrorInvalidParameter = 87;
constexpr unsigned long kErrorPartialCopy = 299;

// The platform's own text for an error code, on one line.
std::wstring platform_message(unsigned long error_code);

}  // namespace check
