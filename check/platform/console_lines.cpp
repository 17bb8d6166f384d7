#include "check/platform/console_lines.h"

#include <algorithm>

#include "check/platform/display_width.h"

namespace check {
namespace {

// How much deeper than a line's own indent the rest of a wrapped line goes.
constexpr std::size_t kWrapIndent = 4;

// How many of `text`'s UTF-16 units fit in `room` columns, in whole
// characters.
std::size_t units_that_fit(std::wstring_view text, std::size_t room) {
    std::size_t at = 0;
    std::size_t columns = 0;
    while (at < text.size()) {
        const ShownCharacter shown = shown_character(text, at);
        if (columns + shown.columns > room) {
            break;
        }
        columns += shown.columns;
        at = shown.end;
    }
    return at;
}

// A space at `at` where the line may break: one that carries no mark, which
// would otherwise begin the next piece alone.
bool is_bare_space(std::wstring_view text, std::size_t at) {
    return text[at] == L' ' && shown_character(text, at).end == at + 1;
}

}  // namespace

std::vector<std::wstring> wrapped(const std::wstring& line, std::size_t width) {
    const std::size_t indent = std::min(line.find_first_not_of(L' '), line.size());
    const std::wstring deeper(indent + kWrapIndent, L' ');
    // Too narrow to hold the deeper indent and some words after it. Wider,
    // every piece has room for more than its indent and a character.
    if (width <= deeper.size() + kWrapIndent * 4) {
        return {line};
    }
    std::vector<std::wstring> pieces;
    std::wstring_view rest(line);
    std::wstring_view prefix;  // none on the first piece, which keeps its own indent
    for (;;) {
        const std::size_t room = width - prefix.size();
        const std::size_t fit = units_that_fit(rest, room);
        if (fit == rest.size()) {
            pieces.push_back(std::wstring(prefix) + std::wstring(rest));
            return pieces;
        }
        // The last space that fits, or the one just past what fits, which
        // the break drops; past the line's own indent. A word longer than a
        // whole line is cut where the line ends.
        const std::size_t first_allowed = pieces.empty() ? indent + 1 : 1;
        std::size_t space = fit;
        while (space >= first_allowed && !is_bare_space(rest, space)) {
            --space;
        }
        std::size_t next = space + 1;
        if (space < first_allowed) {
            space = fit;
            next = fit;
        }
        std::wstring_view piece = rest.substr(0, space);
        piece = piece.substr(0, piece.find_last_not_of(L' ') + 1);
        pieces.push_back(std::wstring(prefix) + std::wstring(piece));
        rest = rest.substr(next);
        while (!rest.empty() && is_bare_space(rest, 0)) {
            rest.remove_prefix(1);
        }
        if (rest.empty()) {
            return pieces;
        }
        prefix = deeper;
    }
}

bool write_console_line(ConsoleScreen& console, const std::wstring& line) {
    // A console moves to its next line once its last column is written,
    // and the line's end would then leave an empty line: so a piece ends a
    // column short of the width.
    const std::size_t width = console.columns();
    const std::vector<std::wstring> pieces =
        width > 1 ? wrapped(line, width - 1) : std::vector<std::wstring>{line};
    bool whole = true;
    for (const std::wstring& piece : pieces) {
        const std::wstring text = piece + L"\r\n";
        whole = console.write(text) == text.size() && whole;
    }
    return whole;
}

}  // namespace check
