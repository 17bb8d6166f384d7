// The check's lines as a console shows them: the columns each character
// takes, where a line wider than the console breaks, and a console that
// takes only part of a piece, which loses the line. A stand-in console
// records the pieces, so that any width and any short write can be shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/platform/console_lines.h"
#include "check/platform/display_width.h"

namespace {

using Pieces = std::vector<std::wstring>;

bool is_high_surrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// What every wrapping must hold, whatever the line: each piece within the
// width, no surrogate pair split between two pieces, no piece beginning
// with a mark that belongs to the piece before, and nothing but the spaces
// at the breaks lost.
void expect_sound_pieces(const std::wstring& line, const Pieces& pieces, std::size_t width) {
    std::wstring rejoined;
    for (const std::wstring& piece : pieces) {
        SCOPED_TRACE(testing::Message() << "piece " << (&piece - pieces.data()));
        EXPECT_LE(check::display_width(piece), width);
        const bool first = &piece == pieces.data();
        const std::wstring_view text = std::wstring_view(piece).substr(first ? 0 : 4);
        ASSERT_FALSE(text.empty());
        if (!first) {
            EXPECT_FALSE(is_high_surrogate(rejoined.back()) && is_low_surrogate(text.front()))
                << "a surrogate pair split";
            EXPECT_NE(check::code_point_columns(text.front()), 0U) << "a piece begins with a mark";
        }
        rejoined += text;
    }
    std::wstring unbroken = line;
    unbroken.erase(std::remove(unbroken.begin(), unbroken.end(), L' '), unbroken.end());
    rejoined.erase(std::remove(rejoined.begin(), rejoined.end(), L' '), rejoined.end());
    EXPECT_EQ(rejoined, unbroken);
}

TEST(ConsoleColumns, EachCharacterTakesTheColumnsAConsoleGivesIt) {
    struct Case {
        const char* what;
        std::wstring_view text;
        std::size_t columns;
    };
    const Case cases[] = {
        {"ASCII", L"game.exe", 8},
        {"the printable ends of ASCII", L" ~", 2},
        {"an accented and a Cyrillic letter", L"éи", 2},
        {"CJK ideographs", L"中文", 4},
        {"an ideograph beyond the BMP, a surrogate pair", L"\xD840\xDC00", 2},
        {"Hangul syllables", L"한국", 4},
        {"conjoining Hangul jamo, one syllable", L"\x1100\x1161\x11A8", 2},
        {"full-width forms", L"ＡＢ１", 6},
        {"a half-width katakana", L"\xFF76", 1},
        {"the ideographic space", L"\x3000", 2},
        {"ambiguous width: plus-minus, a circled digit", L"\xB1\x2460", 2},
        {"a combining acute on its letter", L"e\x301", 1},
        {"two marks on a letter", L"a\x301\x323", 1},
        {"an enclosing circle", L"1\x20DD", 1},
        {"a zero-width space, joiners and direction marks", L"\x200B\x200C\x200D\x200E\x200F", 0},
        {"a variation selector", L"a\xFE00", 1},
        {"the text variation selector on a heart", L"\x2764\xFE0E", 1},
        {"the emoji variation selector on a heart", L"\x2764\xFE0F", 2},
        {"a word joiner and a byte order mark", L"\x2060\xFEFF", 0},
        {"the soft hyphen, shown as a hyphen", L"\xAD", 1},
        {"an emoji, a surrogate pair", L"\xD83D\xDE00", 2},
        {"two emoji joined into one", L"\xD83D\xDC68\x200D\xD83D\xDC69", 4},
        {"a first half alone", L"\xD83D", 1},
        {"a second half alone", L"\xDE00", 1},
        {"a first half before a letter not its other", L"\xD83Dz", 2},
        {"two first halves", L"\xD83D\xD83D", 2},
        // Each side of where a range of the tables begins or ends.
        {"the last narrow before the combining marks", L"\x2FF", 1},
        {"the last combining diacritical mark", L"\x36F", 0},
        {"the first Greek letter after them", L"\x370", 1},
        {"the last ideographic punctuation", L"\x303E", 2},
        {"the sign between it and hiragana", L"\x303F", 1},
        {"the first hiragana", L"\x3041", 2},
        {"the last Hangul syllable", L"\xD7A3", 2},
        {"the first character past the planes of ideographs", L"\xD8C0\xDC00", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check::display_width(c.text), c.columns) << c.what;
    }
}

TEST(ConsoleLines, WrapAtWordsByTheColumnsTheyTake) {
    struct Case {
        const char* what;
        std::wstring line;
        std::size_t width;
        Pieces pieces;
    };
    const std::wstring a38(38, L'a');
    const Case cases[] = {
        {"a path in ideographs, 31 UTF-16 units in 49 columns, cut where the columns end",
         L"Z:\\tmp\\aout\\游戏文件夹测试目录名字很长的中文名称\\",
         39,
         {L"Z:\\tmp\\aout\\游戏文件夹测试目录名字很长", L"    的中文名称\\"}},
        {"words in ideographs, broken at the last space that fits",
         L"  loader: 插件加载器 会读取 文件夹里 所有的 插件文件",
         39,
         {L"  loader: 插件加载器 会读取 文件夹里", L"      所有的 插件文件"}},
        {"a wide character that would end past the width, moved down", a38 + L"中b", 39, {a38, L"    中b"}},
        {"a wide character that ends on the width, kept",
         a38.substr(1) + L"中b",
         39,
         {a38.substr(1) + L"中", L"    b"}},
        {"a letter with its marks at the width, kept whole",
         a38 + L"e\x301\x302xyz",
         39,
         {a38 + L"e\x301\x302", L"    xyz"}},
        {"an emoji that would end past the width, moved down",
         a38 + L"\xD83D\xDE00z",
         39,
         {a38, L"    \xD83D\xDE00z"}},
        {"a surrogate half alone at the width, one column",
         a38 + L"\xD83Dyz",
         39,
         {a38 + L"\xD83D", L"    yz"}},
        {"a space carrying a mark is no place to break",
         L"  " + std::wstring(20, L'a') + L" \x301" + std::wstring(20, L'b'),
         39,
         {L"  " + std::wstring(20, L'a') + L" \x301" + std::wstring(16, L'b'), L"      bbbb"}},
        {"a space carrying a mark after the break stays with its mark",
         L"  " + std::wstring(36, L'a') + L"  \x301" + L"b",
         39,
         {L"  " + std::wstring(36, L'a'),
          L"       \x301"
          L"b"}},
        {"marks cost no column: 39 letters each with a mark fit",
         [] {
             std::wstring marked;
             for (int i = 0; i < 39; ++i) {
                 marked += L"e\x301";
             }
             return marked;
         }(),
         39,
         {}},
        {"ASCII words as before",
         L"  verdict: patched when Vasperine.asi loads",
         39,
         {L"  verdict: patched when Vasperine.asi", L"      loads"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pieces pieces = check::wrapped(c.line, c.width);
        EXPECT_EQ(pieces, c.pieces.empty() ? Pieces{c.line} : c.pieces);
        expect_sound_pieces(c.line, pieces, c.width);
    }
    // Too narrow for the deeper indent and some words after it, a line is
    // left whole.
    const std::wstring line = L"  中文中文中文中文中文中文中文中文中文中文";
    EXPECT_EQ(check::wrapped(line, 22), Pieces{line});
}

// A console of a given width that takes, of each write, at most as many
// UTF-16 units as its next entry in `takes` says (all of it past the
// list), and keeps what it took.
class StandInConsole : public check::ConsoleScreen {
public:
    static constexpr std::size_t kAll = static_cast<std::size_t>(-1);

    StandInConsole(std::size_t columns, std::vector<std::size_t> takes)
        : columns_(columns), takes_(std::move(takes)) {}

    std::size_t columns() const override { return columns_; }
    std::size_t write(std::wstring_view text) override {
        const std::size_t limit = writes_.size() < takes_.size() ? takes_[writes_.size()] : kAll;
        const std::size_t taken = std::min(limit, text.size());
        writes_.emplace_back(text.substr(0, taken));
        return taken;
    }

    const Pieces& writes() const { return writes_; }
    // The pieces as the screen shows them, without their line ends.
    Pieces lines() const {
        Pieces lines;
        for (const std::wstring& write : writes_) {
            lines.push_back(write.substr(0, write.find(L"\r\n")));
        }
        return lines;
    }

private:
    std::size_t columns_;
    std::vector<std::size_t> takes_;
    Pieces writes_;
};

// A console 50 columns wide takes pieces of 49. A path whose characters
// are all one column but an emoji, a surrogate pair: at the 48th and 49th
// UTF-16 units it ends the piece on its last column; a unit later it would
// end past it, and goes down whole.
TEST(ConsoleLines, NeverSplitASurrogatePairAtTheWrap) {
    struct Case {
        std::size_t before;  // the UTF-16 units before the emoji
        Pieces lines;
    };
    const std::wstring emoji = L"\xD83D\xDE00";
    const std::wstring tail(10, L'y');
    const Case cases[] = {
        {47, {L"C:\\" + std::wstring(44, L'x') + emoji, L"    " + tail}},
        {48, {L"C:\\" + std::wstring(45, L'x'), L"    " + emoji + tail}},
        {46, {L"C:\\" + std::wstring(43, L'x') + emoji + L"y", L"    " + tail.substr(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " units before the emoji");
        std::wstring line = L"C:\\";
        line.append(c.before - 3, L'x').append(emoji).append(tail);
        StandInConsole console(50, {});
        EXPECT_TRUE(check::write_console_line(console, line));
        EXPECT_EQ(console.lines(), c.lines);
        expect_sound_pieces(line, console.lines(), 49);
        for (const std::wstring& write : console.writes()) {
            EXPECT_EQ(write.substr(write.size() - 2), L"\r\n");
        }
    }
}

// A report that is lost is no report: a console that takes only part of a
// piece loses its line, which the check then counts as not written, as it
// does a line lost to a pipe. The pieces after it are written all the same.
TEST(ConsoleLines, APieceTakenInPartLosesItsLine) {
    const std::wstring line = L"  verdict: patched when Vasperine.asi loads";
    const Pieces whole_pieces = {L"  verdict: patched when Vasperine.asi\r\n", L"      loads\r\n"};
    struct Case {
        const char* what;
        std::vector<std::size_t> takes;
        bool written;
    };
    const Case cases[] = {
        {"every piece taken whole", {}, true},
        {"the first piece without its line end", {whole_pieces[0].size() - 2}, false},
        {"the first piece short by its last unit", {whole_pieces[0].size() - 1}, false},
        {"the last piece short by its last unit", {StandInConsole::kAll, whole_pieces[1].size() - 1}, false},
        {"a write that failed", {0}, false},
        {"every write failed", {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInConsole console(40, c.takes);
        EXPECT_EQ(check::write_console_line(console, line), c.written);
        ASSERT_EQ(console.writes().size(), whole_pieces.size()) << "every piece is written";
        for (std::size_t i = 0; i < whole_pieces.size(); ++i) {
            const std::size_t taken = i < c.takes.size() ? c.takes[i] : StandInConsole::kAll;
            EXPECT_EQ(console.writes()[i], whole_pieces[i].substr(0, taken));
        }
    }
}

// A console that tells no width, or one of a single column, gets the line
// whole.
TEST(ConsoleLines, AConsoleOfNoWidthTakesTheLineWhole) {
    const std::wstring line = L"Z:\\tmp\\aout\\游戏文件夹测试目录名字很长的中文名称\\ and words after it";
    for (const std::size_t columns : {0U, 1U}) {
        StandInConsole console(columns, {});
        EXPECT_TRUE(check::write_console_line(console, line));
        EXPECT_EQ(console.writes(), Pieces{line + L"\r\n"}) << columns << " columns";
    }
}

}  // namespace
