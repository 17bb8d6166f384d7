#pragma once

// Numbers as the check prints them. Written out here rather than through
// the C library's formatted printing, which would bring its whole
// formatter into a program that prints only these two forms.

#include <cstdint>
#include <string>

namespace check {

// `value` in uppercase hex, `digits` digits wide: hex(0x48, 2) is "48".
inline std::wstring hex(std::uint32_t value, int digits) {
    std::wstring text(static_cast<std::size_t>(digits), L'0');
    for (int i = digits - 1; i >= 0 && value != 0; --i, value >>= 4) {
        text[static_cast<std::size_t>(i)] = L"0123456789ABCDEF"[value & 0xF];
    }
    return text;
}

inline std::wstring decimal(std::uint32_t value) {
    std::wstring text;
    do {
        text.insert(text.begin(), static_cast<wchar_t>(L'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return text;
}

}  // namespace check
