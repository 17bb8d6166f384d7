#pragma once

// Names that come from outside the check, file names as given or found and
// folder paths, are printed one to a line. A control character in one
// would break that line or forge another, so each prints as '?': the C0
// controls and DEL, the C1 controls (NEL ends a line, CSI starts a
// terminal's command), the line and paragraph separators, at which a
// pasted report splits, and the bidirectional controls, which reorder the
// text of a line as it shows. Letters beyond ASCII stay as they are:
// players' names have them.

#include <string>
#include <string_view>

namespace check {

struct CharacterRange {
    wchar_t first;
    wchar_t last;
};

inline constexpr CharacterRange kUnprintable[] = {
    {0x0000, 0x001F},  // C0 controls
    {0x007F, 0x009F},  // DEL and the C1 controls
    {0x200E, 0x200F},  // left-to-right and right-to-left marks
    {0x2028, 0x202E},  // line and paragraph separators, bidirectional embeddings and overrides
    {0x2066, 0x2069},  // bidirectional isolates
};

inline bool is_unprintable(wchar_t c) {
    for (const CharacterRange& range : kUnprintable) {
        if (c >= range.first && c <= range.last) {
            return true;
        }
    }
    return false;
}

inline std::wstring printable(std::wstring_view text) {
    std::wstring shown(text);
    for (wchar_t& c : shown) {
        if (is_unprintable(c)) {
            c = L'?';
        }
    }
    return shown;
}

}  // namespace check
