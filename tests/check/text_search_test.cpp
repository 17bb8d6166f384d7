// Words found in a file's bytes as the folder checks look for them: ".asi"
// in a plugin loader's file, "dinput8.dll" or "dinput8" with its zero
// terminator in a program's. Every case, as a whole file and amid other
// bytes, is fed whole, a byte at a time and in every split into two and
// three pieces near its words, and must come out the same.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "check/program/text_search.h"

namespace {

using check::TextSearch;
using check::TextWord;
using Bytes = std::vector<std::uint8_t>;

// The words of the folder checks, in this order.
std::vector<TextWord> folder_words() {
    return {{".asi", TextWord::Before::anything, TextWord::After::not_alnum},
            {"dinput8.dll", TextWord::Before::not_name_char, TextWord::After::anything},
            {"dinput8", TextWord::Before::not_name_char, TextWord::After::terminator}};
}

struct Found {
    bool asi;
    bool dll_name;
    bool terminated_name;

    bool operator==(const Found& other) const {
        return asi == other.asi && dll_name == other.dll_name && terminated_name == other.terminated_name;
    }
};

void PrintTo(const Found& found, std::ostream* out) {
    *out << "{.asi " << found.asi << ", dinput8.dll " << found.dll_name << ", dinput8\\0 "
         << found.terminated_name << "}";
}

constexpr Found kNone{false, false, false};
constexpr Found kAsi{true, false, false};
constexpr Found kDllName{false, true, false};
constexpr Found kTerminatedName{false, false, true};

// Narrow text, a byte a character; "\0" in it is a zero byte.
template <std::size_t N>
Bytes narrow(const char (&text)[N]) {
    return Bytes(text, text + N - 1);
}

// Wide text, UTF-16LE.
template <std::size_t N>
Bytes wide(const char16_t (&text)[N]) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(text[i] & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(text[i] >> 8));
    }
    return bytes;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Found found_in(const TextSearch& search) {
    return {search.found(0), search.found(1), search.found(2)};
}

// The file fed in pieces that end at each of `splits`, in order.
Found search_in_pieces(const Bytes& file, const std::vector<std::size_t>& splits) {
    TextSearch search(folder_words());
    std::size_t start = 0;
    for (const std::size_t split : splits) {
        search.feed(file.data() + start, split - start);
        start = split;
    }
    search.feed(file.data() + start, file.size() - start);
    return found_in(search);
}

struct Case {
    const char* what;
    Bytes file;
    Found expected;
};

std::vector<Case> cases() {
    return {
        // Narrow text.
        {"a loader's pattern", narrow("load *.asi files"), kAsi},
        {"in upper case", narrow("LOAD *.ASI"), kAsi},
        {"in mixed case", narrow("x.AsI y"), kAsi},
        {"after a letter", narrow("plugin.asi"), kAsi},
        {"followed by a letter", narrow("*.asix"), kNone},
        {"followed by a digit", narrow("*.asi2"), kNone},
        {"followed by '_'", narrow("*.asi_"), kAsi},
        {"followed by a zero", narrow("*.asi\0\0"), kAsi},
        {"at the very start", narrow(".asi files"), kAsi},
        {"at the very end", narrow("files: *.asi"), kAsi},
        {"alone", narrow(".asi"), kAsi},
        {"cut off by the end", narrow("files: *.as"), kNone},
        {"a DLL name", narrow("load \\dinput8.dll now"), kDllName},
        {"a DLL name in upper case", narrow("DINPUT8.DLL"), kDllName},
        {"a DLL name after a letter", narrow("xdinput8.dll"), kNone},
        {"a DLL name after a digit", narrow("2dinput8.dll"), kNone},
        {"a DLL name after '_'", narrow("_dinput8.dll"), kNone},
        {"a DLL name after a dot", narrow(".dinput8.dll"), kDllName},
        {"a DLL name followed by a letter", narrow("dinput8.dllx"), kDllName},
        {"a DLL name cut short", narrow("dinput8.dl"), kNone},
        {"a terminated name", narrow("\0dinput8\0"), kTerminatedName},
        {"a terminated name in upper case", narrow("DInput8\0"), kTerminatedName},
        {"a name at the end with no terminator", narrow("dinput8"), kNone},
        {"a name followed by a letter, then a zero", narrow("dinput8x\0"), kNone},
        {"a terminated name after a letter", narrow("xdinput8\0"), kNone},
        {"a terminated name after '_'", narrow("_dinput8\0"), kNone},
        {"a DLL name followed by a zero", narrow("dinput8.dll\0"), kDllName},
        {"all three", narrow("*.asi dinput8.dll\0dinput8\0"), Found{true, true, true}},
        // Wide text.
        {"wide", wide(u"load *.asi files"), kAsi},
        {"wide in upper case", wide(u"*.ASI"), kAsi},
        {"wide followed by a letter", wide(u"*.asix"), kNone},
        {"wide followed by a digit", wide(u"*.asi2"), kNone},
        {"wide followed by a letter beyond ASCII whose low byte is a letter", wide(u"*.asi\u0441"), kAsi},
        {"wide with a unit beyond ASCII in it", wide(u".a\u0173i"), kNone},
        {"wide cut off by the end, less its last zero", Bytes{'.', 0, 'a', 0, 's', 0, 'i'}, kNone},
        {"wide a DLL name", wide(u"C:\\game\\dinput8.dll"), kDllName},
        {"wide a DLL name after a letter", wide(u"xdinput8.dll"), kNone},
        {"wide a DLL name after '_'", wide(u"_dinput8.dll"), kNone},
        {"wide a DLL name after a letter beyond ASCII whose low byte is '_'", wide(u"\u015Fdinput8.dll"),
         kDllName},
        {"wide a DLL name at the end, less its last zero", wide(u"dinput8.dl") + Bytes{'l'}, kNone},
        {"wide a terminated name", wide(u"dinput8\0"), kTerminatedName},
        {"wide a name followed by a zero byte, not a zero unit", wide(u"dinput8") + Bytes{0, 'A'}, kNone},
        {"wide a name at the end with one zero byte", wide(u"dinput8") + Bytes{0}, kNone},
        {"wide a terminated name after a letter", wide(u"xdinput8\0"), kNone},
        // Wide text at an odd offset, after a byte of something else.
        {"wide at an odd offset", Bytes{'x'} + wide(u"*.asi"), kAsi},
        {"wide at an odd offset, followed by a letter", Bytes{0x01} + wide(u".asiz"), kNone},
        {"wide at an odd offset, after '_'", Bytes{0x01} + wide(u"a_dinput8.dll"), kNone},
        {"wide after the last letter of a narrow string", narrow(".loaded\0") + wide(u"dinput8.dll"),
         kDllName},
        {"wide after a letter after a narrow one", narrow("yx") + wide(u"adinput8.dll"), kDllName},
        {"wide after a letter at the file's start", wide(u"_dinput8.dll"), kNone},
        {"wide at an odd offset, after half a unit", Bytes{'_'} + wide(u"dinput8\0"), kTerminatedName},
        {"wide at the very end of an odd-sized file", Bytes{7, 7, 7} + wide(u".asi"), kAsi},
        // Neither form: bytes between the characters, or narrow and wide
        // mixed.
        {"a byte between the characters", narrow(".a\x01s\x01i"), kNone},
        {"half narrow, half wide", narrow("dinp") + wide(u"ut8.dll"), kNone},
    };
}

// Bytes around a case, so that its words lie away from the file's edges
// and beyond the last bytes that the search keeps: where they straddle two
// pieces, only the pieces together show them. Wide spaces, which are no
// ASCII letter, digit or '_' in either width, and wide text before a
// wide character, leave every case's answer as it is.
const Bytes kPadding = wide(u"                    ");

std::vector<std::size_t> every_byte_of(const Bytes& file) {
    std::vector<std::size_t> splits;
    for (std::size_t at = 1; at < file.size(); ++at) {
        splits.push_back(at);
    }
    return splits;
}

TEST(TextSearch, FindsTheWordsOfEachCaseInAnyPieces) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const Bytes padded = kPadding + c.file + kPadding;
        for (const Bytes* file : {&c.file, &padded}) {
            SCOPED_TRACE(file == &padded ? "amid other bytes" : "as the whole file");
            ASSERT_EQ(search_in_pieces(*file, {}), c.expected);
            ASSERT_EQ(search_in_pieces(*file, every_byte_of(*file)), c.expected) << "a byte at a time";
            // Two splits, each anywhere in the case's bytes or just beside.
            const std::size_t from = file == &padded ? kPadding.size() - 2 : 0;
            const std::size_t to = from + c.file.size() + (file == &padded ? 4 : 0);
            for (std::size_t first = from; first <= to; ++first) {
                for (std::size_t second = first; second <= to; ++second) {
                    ASSERT_EQ(search_in_pieces(*file, {first, second}), c.expected)
                        << "pieces end at " << first << " and " << second << " of " << file->size();
                }
            }
        }
    }
}

// Before the file's end, found() answers for the bytes so far as if they
// were the whole file; all_found() only once no byte to come could undo an
// answer, so that a reader stopping on it misses nothing.
TEST(TextSearch, AWordAtTheEndOfAPieceCountsAsFoundOnlyWhenTheFileEndsThere) {
    TextSearch search({{".asi", TextWord::Before::anything, TextWord::After::not_alnum}});
    const Bytes piece = narrow("*.asi");
    search.feed(piece.data(), piece.size());
    EXPECT_TRUE(search.found(0));
    EXPECT_FALSE(search.all_found());
    const Bytes letter = narrow("x");
    search.feed(letter.data(), letter.size());
    EXPECT_FALSE(search.found(0));
    const Bytes confirmed = narrow(" *.asi;");
    search.feed(confirmed.data(), confirmed.size());
    EXPECT_TRUE(search.all_found());
    search.feed(letter.data(), letter.size());
    EXPECT_TRUE(search.found(0));
}

// Files of hundreds of MB are read in large pieces: the words at the very
// start and at the very end, and across the boundary of two large pieces.
TEST(TextSearch, FindsWordsAtTheEdgesOfAFileInLargePieces) {
    constexpr std::size_t kPiece = 64 * 1024;
    Bytes file(4 * kPiece + 3, 'z');
    const Bytes start = wide(u"*.ASI;");
    const Bytes across = narrow("\\dinput8.dll");
    const Bytes end = narrow(" dinput8\0");
    std::copy(start.begin(), start.end(), file.begin());
    std::copy(across.begin(), across.end(), file.begin() + 2 * kPiece - 5);
    std::copy(end.begin(), end.end(), file.end() - static_cast<std::ptrdiff_t>(end.size()));

    TextSearch search(folder_words());
    for (std::size_t at = 0; at < file.size(); at += kPiece) {
        search.feed(file.data() + at, std::min(kPiece, file.size() - at));
    }
    EXPECT_EQ(found_in(search), (Found{true, true, true}));
    EXPECT_TRUE(search.all_found());
}

// More words than the scan's tables have bits, with more first characters
// than its sixteen-at-a-time filter takes: words past the 32nd share a bit
// with an earlier one, and each is still told apart.
TEST(TextSearch, TellsApartManyWords) {
    constexpr int kWords = 40;
    std::vector<TextWord> words;
    words.reserve(kWords);
    for (int i = 0; i < kWords; ++i) {
        words.push_back({std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i),
                         TextWord::Before::not_name_char, TextWord::After::not_alnum});
    }
    TextSearch search(words);
    const Bytes file = narrow("a bunch of text before m38 and a b1") + wide(u" g7 a0");
    search.feed(file.data(), file.size());
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (search.found(i)) {
            found.push_back(i);
        }
    }
    EXPECT_EQ(found, (std::vector<std::size_t>{0, 1, 38}));
}

// A word that must stand apart from a name: not next to a letter, a digit
// or '_', on either side, in narrow and in wide text, and at the file's end.
TEST(TextSearch, AWordApartFromANameIsNotNextToANameCharacter) {
    const struct {
        Bytes file;
        bool found;
    } cases[] = {
        {narrow("%s\\scripts\\*.asi"), true},
        {wide(u"SCRIPTS/"), true},
        {narrow("path scripts"), true},
        {narrow("load_scripts"), false},
        {narrow("scripts_loaded"), false},
        {wide(u"scripts2"), false},
        {narrow("myscripts"), false},
        // The last letter of a narrow string, with its terminator, is no
        // wide letter before a wide word; a wide letter is.
        {narrow(".loaded\0") + wide(u"scripts\\*.ASI"), true},
        {wide(u".loaded") + wide(u"scripts\\*.ASI"), false},
        {narrow("\x01\x02") + wide(u"dscripts"), true},
        {wide(u"dscripts"), false},
    };
    for (const auto& c : cases) {
        TextSearch search({{"scripts", TextWord::Before::not_name_char, TextWord::After::not_name_char}});
        search.feed(c.file.data(), c.file.size());
        EXPECT_EQ(search.found(0), c.found) << testing::PrintToString(c.file);
    }
}

// A word of narrow text alone, as a loader that reads ANSI names holds its
// pattern, and one that does not count where it ends the relative pattern
// .\*.asi; fed whole and a byte at a time.
TEST(TextSearch, AWordInNarrowTextAloneAndOneNotAfterAText) {
    const std::vector<TextWord> words{
        {".asi", TextWord::Before::anything, TextWord::After::not_alnum, TextWord::Width::narrow},
        {".asi", TextWord::Before::anything, TextWord::After::not_alnum, TextWord::Width::narrow, ".\\*"},
    };
    const struct {
        Bytes file;
        bool narrow_found;
        bool not_after_found;
    } cases[] = {
        {narrow(".\\*.asi"), true, false},
        {narrow("x.\\*.ASI\0"), true, false},
        {wide(u"%s\\*.asi"), false, false},
        {narrow("%s\\*.asi"), true, true},
        {narrow("scripts\\*.asi"), true, true},
        {narrow("./*.asi"), true, true},
        {narrow(".\\*.asi\0%s\\*.asi"), true, true},
        {narrow(".\\*.asi") + wide(u"%s\\*.asi"), true, false},
        {narrow(".asi"), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.file));
        for (const std::size_t piece : {c.file.size(), std::size_t{1}}) {
            TextSearch search(words);
            for (std::size_t at = 0; at < c.file.size(); at += piece) {
                search.feed(c.file.data() + at, std::min(piece, c.file.size() - at));
            }
            EXPECT_EQ(search.found(0), c.narrow_found);
            EXPECT_EQ(search.found(1), c.not_after_found);
        }
    }
}

TEST(TextSearch, FindsNothingInAnEmptyFile) {
    TextSearch search(folder_words());
    search.feed(nullptr, 0);
    EXPECT_EQ(found_in(search), kNone);
    EXPECT_FALSE(search.all_found());
}

}  // namespace
