#pragma once

// How many columns of a console a text takes. A console shows most
// characters in one column, the full-width ones of East Asian scripts
// (ideographs, Hangul syllables, full-width forms, most emoji) in two, and
// the marks that sit on the character before them, the format characters
// and the zero-width joiners and variation selectors in none. Lines are
// wrapped by these columns, not by the UTF-16 units that hold them, so that
// a piece that is counted to fit does fit.

#include <cstddef>
#include <string_view>

namespace check {

// The columns of one code point: 0, 1 or 2. Ambiguous-width characters
// take one, as consoles outside East Asian code pages show them.
std::size_t code_point_columns(char32_t code_point);

// One character as a console shows it: a code point (both halves of a
// surrogate pair; a half without its other counts as a character of one
// column, as it shows as a replacement sign) with the zero-width code
// points that follow it, which go where it goes.
struct ShownCharacter {
    std::size_t end;      // the UTF-16 index just past it and its marks
    std::size_t columns;  // its columns, its marks' included
};

// The character that starts at `at`, which is before the text's end.
ShownCharacter shown_character(std::wstring_view text, std::size_t at);

// The columns of the whole text.
std::size_t display_width(std::wstring_view text);

}  // namespace check
