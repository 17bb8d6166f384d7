#pragma once

// Names that come from outside the check, file names as given or found and
// folder paths, are printed one to a line. A control character in one
// (a line end, an escape that a terminal acts on) would break that line or
// forge another, so each prints as '?'. Letters beyond ASCII stay as they
// are: players' names have them.

#include <string>
#include <string_view>

namespace check {

inline std::wstring printable(std::wstring_view text) {
    constexpr wchar_t kFirstPrintable = 0x20;
    constexpr wchar_t kDelete = 0x7F;
    std::wstring shown(text);
    for (wchar_t& c : shown) {
        if (c < kFirstPrintable || c == kDelete) {
            c = L'?';
        }
    }
    return shown;
}

}  // namespace check
