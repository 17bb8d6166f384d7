#pragma once

// Text from a file system shown to the player: names of files and folders.

#include <string>
#include <string_view>

namespace check {

// `text` with each control character (below 0x20, and 0x7F) shown as '?',
// so that a crafted name cannot start a line of its own or drive the
// player's console.
inline std::wstring printable(std::wstring_view text) {
    std::wstring shown(text);
    for (wchar_t& c : shown) {
        if (c < 0x20 || c == 0x7F) {
            c = L'?';
        }
    }
    return shown;
}

}  // namespace check
