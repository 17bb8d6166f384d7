#pragma once

// A line of the report as it goes onto a console: wider than the console,
// it wraps at words, and it counts as written only when the console took
// every piece of it whole.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace check {

// A console the check's lines go to: the platform's, or a test's stand-in.
class ConsoleScreen {
public:
    virtual ~ConsoleScreen() = default;
    // The columns where its lines wrap; 0 when it tells none.
    virtual std::size_t columns() const = 0;
    // Writes `text` and tells how many of its UTF-16 units the console took:
    // 0 when the write failed.
    virtual std::size_t write(std::wstring_view text) = 0;
};

// `line` in pieces of at most `width` columns, as a console shows it (see
// display_width.h): broken at the last space that fits, the rest on lines
// indented four spaces deeper than the line's own indent. A word longer
// than a piece can hold is cut where the piece ends, between two
// characters, never inside one or before the marks that go with it. A
// width too narrow for the deeper indent leaves the line whole.
std::vector<std::wstring> wrapped(const std::wstring& line, std::size_t width);

// Writes `line` to `console`, wrapped a column short of its width, each
// piece ended by CR LF: false when any piece was not taken whole, as then
// the line is lost. Every piece is written all the same.
[[nodiscard]] bool write_console_line(ConsoleScreen& console, const std::wstring& line);

}  // namespace check
