#include "check/program/text_search.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace check {
namespace {

// The width of a character: narrow text, and wide text (UTF-16LE).
constexpr std::size_t kNarrow = 1;
constexpr std::size_t kWide = 2;

// Where some bytes lie in the file: whether they start it, and whether it
// ends with them (else their last bytes cannot tell what follows a word).
struct Edges {
    bool starts_file;
    bool ends_file;
};

// A word's bit in the tables of words by character. Past the 32nd, words
// share bits, and a place is tried for each word of its bits.
constexpr std::uint32_t word_bit(std::size_t word) {
    return std::uint32_t{1} << (word % 32);
}

// A wide unit whose high byte is not zero is no ASCII character.
constexpr unsigned kNotAscii = 0x100;

constexpr unsigned to_lower(unsigned c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

constexpr unsigned to_upper(unsigned c) {
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

constexpr bool is_alnum(unsigned c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool is_name_char(unsigned c) {
    return is_alnum(c) || c == '_';
}

// The character of the unit `width` bytes wide at `at`.
unsigned char_at(const std::uint8_t* bytes, std::size_t at, std::size_t width) {
    return width == kNarrow || bytes[at + 1] == 0 ? bytes[at] : kNotAscii;
}

// What the bytes tell of a condition; unknown where the answer lies
// before them.
enum class Answer { yes, no, unknown };

// Whether an ASCII letter, digit or '_' stands right before `at`. In wide
// text the unit before counts only when the unit before that is wide text
// too, or the file starts there: ".loaded\0" ends in the unit "d\0",
// whose high byte follows "e", a narrow letter.
Answer name_char_before(const std::uint8_t* bytes, std::size_t at, std::size_t width, Edges edges) {
    if (at < width) {
        return edges.starts_file ? Answer::no : Answer::unknown;
    }
    if (!is_name_char(char_at(bytes, at - width, width))) {
        return Answer::no;
    }
    if (width == kNarrow) {
        return Answer::yes;
    }
    if (at < 2 * kWide) {
        return edges.starts_file ? Answer::yes : Answer::unknown;
    }
    return bytes[at - 3] == 0 ? Answer::yes : Answer::no;
}

// Whether `text` (lowercase ASCII) stands right before `at`, in characters
// `width` bytes wide, in either case.
Answer text_before(const std::string& text, const std::uint8_t* bytes, std::size_t at, std::size_t width,
                   Edges edges) {
    const std::size_t span = text.size() * width;
    if (at < span) {
        return edges.starts_file ? Answer::no : Answer::unknown;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (to_lower(char_at(bytes, at - span + i * width, width)) != static_cast<unsigned char>(text[i])) {
            return Answer::no;
        }
    }
    return Answer::yes;
}

// Whether `word` lies at `at` in characters `width` bytes wide, as far as
// the bytes tell: where a condition needs a unit that lies beyond them, it
// holds only at the file's start or end as `edges` place the bytes. A word
// whose answer lies beyond the bytes is found where more of them are seen.
bool lies_at(const TextWord& word, const std::uint8_t* bytes, std::size_t size, std::size_t at,
             std::size_t width, Edges edges) {
    const std::size_t end = at + word.lower.size() * width;
    if (end > size) {
        return false;
    }
    for (std::size_t i = 0; i < word.lower.size(); ++i) {
        if (to_lower(char_at(bytes, at + i * width, width)) != static_cast<unsigned char>(word.lower[i])) {
            return false;
        }
    }
    if (word.before == TextWord::Before::not_name_char &&
        name_char_before(bytes, at, width, edges) != Answer::no) {
        return false;
    }
    if (!word.not_after.empty() && text_before(word.not_after, bytes, at, width, edges) != Answer::no) {
        return false;
    }
    const bool next_known = end + width <= size;
    switch (word.after) {
        case TextWord::After::anything:
            return true;
        case TextWord::After::not_alnum:
            return next_known ? !is_alnum(char_at(bytes, end, width)) : edges.ends_file;
        case TextWord::After::not_name_char:
            return next_known ? !is_name_char(char_at(bytes, end, width)) : edges.ends_file;
        case TextWord::After::terminator:
            return next_known && char_at(bytes, end, width) == 0;
    }
    return false;
}

bool lies_at_either_width(const TextWord& word, const std::uint8_t* bytes, std::size_t size, std::size_t at,
                          Edges edges) {
    return lies_at(word, bytes, size, at, kNarrow, edges) ||
           (word.width == TextWord::Width::either && lies_at(word, bytes, size, at, kWide, edges));
}

// The first and second characters of words, each folded by setting its
// 0x20 bit (which folds some other bytes together too: the filter passes
// more places than it should, never fewer), and a zero second byte for
// wide text.
struct CharFilter {
    static constexpr std::size_t kMost = 8;
    std::array<std::uint8_t, kMost> first{};
    std::size_t first_count = 0;
    std::array<std::uint8_t, kMost> second{};
    std::size_t second_count = 0;
    bool any_second = false;
    bool usable = true;  // false when there are too many characters for it
};

void add_folded(std::array<std::uint8_t, CharFilter::kMost>& chars, std::size_t& count, bool& usable,
                unsigned c) {
    const auto folded = static_cast<std::uint8_t>(c | 0x20);
    const auto end = chars.begin() + static_cast<std::ptrdiff_t>(count);
    if (std::find(chars.begin(), end, folded) != end) {
        return;
    }
    if (count == CharFilter::kMost) {
        usable = false;
        return;
    }
    chars[count++] = folded;
}

// The filter for the words not found yet.
CharFilter char_filter(const std::vector<TextWord>& words, const std::vector<bool>& found) {
    CharFilter filter;
    for (std::size_t word = 0; word < words.size(); ++word) {
        if (found[word]) {
            continue;
        }
        const std::string& lower = words[word].lower;
        add_folded(filter.first, filter.first_count, filter.usable, static_cast<unsigned char>(lower[0]));
        if (lower.size() == 1) {
            filter.any_second = true;
        } else {
            add_folded(filter.second, filter.second_count, filter.usable,
                       static_cast<unsigned char>(lower[1]));
        }
    }
    return filter;
}

bool has_sse2() {
    static const bool has = [] {
        __builtin_cpu_init();
        // An int to one compiler, a bool to another.
        return static_cast<int>(__builtin_cpu_supports("sse2")) != 0;
    }();
    return has;
}

// Sixteen bytes, as the processor's vector registers hold them.
using Sixteen = signed char __attribute__((vector_size(16)));
using SixteenChars = char __attribute__((vector_size(16)));

__attribute__((target("sse2"))) Sixteen sixteen_at(const std::uint8_t* bytes) {
    Sixteen loaded;
    std::memcpy(&loaded, bytes, sizeof loaded);
    return loaded;
}

// The places among sixteen bytes whose byte and the next pass a filter, a
// bit each. `kFirsts` and `kSeconds`, when not 0, are the filter's counts
// known at compile time, which lets the compiler keep the test in
// registers: the search for one word, as for a loader's ".asi", runs at
// about twice the speed of a test over counts known only at run time.
template <std::size_t kFirsts, std::size_t kSeconds>
class SixteenFilter {
public:
    __attribute__((target("sse2"))) explicit SixteenFilter(const CharFilter& filter)
        : first_count_(kFirsts != 0 ? kFirsts : filter.first_count),
          second_count_(kSeconds != 0 ? kSeconds : filter.second_count),
          any_second_(filter.any_second ? ~Sixteen{} : Sixteen{}) {
        for (std::size_t i = 0; i < first_count_; ++i) {
            firsts_[i] = Sixteen{} + static_cast<signed char>(filter.first[i]);
        }
        for (std::size_t i = 0; i < second_count_; ++i) {
            seconds_[i] = Sixteen{} + static_cast<signed char>(filter.second[i]);
        }
    }

    // The places among bytes[0, 16), which bytes[16] follows.
    __attribute__((target("sse2"))) unsigned passing(const std::uint8_t* bytes) const {
        const Sixteen fold = Sixteen{} + static_cast<signed char>(0x20);
        const Sixteen here = sixteen_at(bytes) | fold;
        const Sixteen next = sixteen_at(bytes + 1);
        const Sixteen next_folded = next | fold;
        Sixteen first_passes{};
        for (std::size_t i = 0; i < first_count_; ++i) {
            first_passes |= here == firsts_[i];
        }
        Sixteen second_passes = any_second_ | (next == Sixteen{});
        for (std::size_t i = 0; i < second_count_; ++i) {
            second_passes |= next_folded == seconds_[i];
        }
        return static_cast<unsigned>(
            __builtin_ia32_pmovmskb128((SixteenChars)(first_passes & second_passes)));
    }

private:
    std::size_t first_count_;
    std::size_t second_count_;
    Sixteen any_second_;
    Sixteen firsts_[CharFilter::kMost];
    Sixteen seconds_[CharFilter::kMost];
};

// Hands each place of `places`, the bits of the sixteen bytes from `at`, to
// `place`; true once it has ended the scan.
template <typename Place>
bool hand_on(std::size_t at, unsigned places, Place& place) {
    for (; places != 0; places &= places - 1) {
        if (place(at + static_cast<std::size_t>(__builtin_ctz(places)))) {
            return true;
        }
    }
    return false;
}

// The places of bytes[0, size - 1) whose byte and the next pass `filter`,
// each handed to `place` until it returns true (every word found). Gives
// where a byte-wise scan is to go on from, or size when `place` ended the
// scan. Only for processors with SSE2, which nearly all that run Windows 7
// have; the scan goes byte-wise on the others.
template <std::size_t kFirsts, std::size_t kSeconds, typename Place>
__attribute__((target("sse2"))) std::size_t pass_sixteen_at_a_time(const std::uint8_t* bytes,
                                                                   std::size_t size, const CharFilter& filter,
                                                                   Place place) {
    const SixteenFilter<kFirsts, kSeconds> sixteen(filter);
    std::size_t at = 0;
    // Sixty-four bytes at a time, with one test of whether any passes: a
    // place that passes is rare, so the test is nearly always false.
    for (; at + 65 <= size; at += 64) {
        const unsigned places[4] = {sixteen.passing(bytes + at), sixteen.passing(bytes + at + 16),
                                    sixteen.passing(bytes + at + 32), sixteen.passing(bytes + at + 48)};
        if ((places[0] | places[1] | places[2] | places[3]) == 0) {
            continue;
        }
        for (std::size_t part = 0; part < 4; ++part) {
            if (hand_on(at + 16 * part, places[part], place)) {
                return size;
            }
        }
    }
    for (; at + 17 <= size; at += 16) {
        if (hand_on(at, sixteen.passing(bytes + at), place)) {
            return size;
        }
    }
    return at;
}

}  // namespace

TextSearch::TextSearch(std::vector<TextWord> words) : words_(std::move(words)), found_(words_.size(), false) {
    for (TextWord& word : words_) {
        for (char& c : word.lower) {
            c = static_cast<char>(to_lower(static_cast<unsigned char>(c)));
        }
        for (char& c : word.not_after) {
            c = static_cast<char>(to_lower(static_cast<unsigned char>(c)));
        }
        // Two units before a word (a name character and the unit before
        // it), or the text it must not follow, and one unit after.
        const std::size_t before = std::max<std::size_t>(2, word.not_after.size());
        context_ = std::max(context_, (before + word.lower.size() + 1) * kWide - 1);
    }
    tail_.reserve(context_);
    seam_.resize(2 * context_);
    for (std::size_t i = 0; i < words_.size(); ++i) {
        if (words_[i].lower.empty()) {
            mark_found(i);
        }
    }
    list_words_by_char();
}

void TextSearch::feed(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0 || all_found()) {
        return;
    }
    // Words that straddle the bytes before this piece and the piece: the
    // context of either lies within the tail and the piece's first bytes.
    if (!tail_.empty()) {
        const std::size_t head = std::min(size, context_);
        std::copy(tail_.begin(), tail_.end(), seam_.begin());
        std::memcpy(seam_.data() + tail_.size(), bytes, head);
        scan(seam_.data(), tail_.size() + head, fed_all_in_tail_);
    }
    scan(bytes, size, tail_.empty());
    keep_tail(bytes, size);
}

void TextSearch::start_after(const std::uint8_t* bytes, std::size_t size) {
    const std::size_t kept = std::min(size, context_);
    tail_.assign(bytes + (size - kept), bytes + size);
    fed_all_in_tail_ = false;
}

bool TextSearch::found(std::size_t word) const {
    if (found_[word]) {
        return true;
    }
    // A word at the very end, whose following unit the next piece would
    // have shown.
    const Edges at_end{fed_all_in_tail_, true};
    for (std::size_t at = 0; at < tail_.size(); ++at) {
        if (lies_at_either_width(words_[word], tail_.data(), tail_.size(), at, at_end)) {
            return true;
        }
    }
    return false;
}

void TextSearch::scan(const std::uint8_t* bytes, std::size_t size, bool starts_file) {
    if (size == 0) {
        return;
    }
    // A word can start only where its first character is, in either case,
    // followed by its second or, in wide text, by a zero: the two tables
    // pass few places on to the full comparison.
    const auto place = [&](std::size_t at) {
        const std::uint32_t words = first_char_words_[bytes[at]] & second_char_words_[bytes[at + 1]];
        return words != 0 && try_words(bytes, size, at, words, starts_file);
    };
    std::size_t at = 0;
    const CharFilter filter = char_filter(words_, found_);
    if (filter.usable && has_sse2()) {
        at = filter.first_count == 1 && filter.second_count == 1
                 ? pass_sixteen_at_a_time<1, 1>(bytes, size, filter, place)
                 : pass_sixteen_at_a_time<0, 0>(bytes, size, filter, place);
    }
    for (; at + 1 < size; ++at) {
        if (place(at)) {
            return;
        }
    }
    if (at + 1 == size) {
        try_words(bytes, size, at, first_char_words_[bytes[at]], starts_file);
    }
}

bool TextSearch::try_words(const std::uint8_t* bytes, std::size_t size, std::size_t at, std::uint32_t words,
                           bool starts_file) {
    const Edges edges{starts_file, false};
    for (std::size_t word = 0; word < words_.size(); ++word) {
        if ((words & word_bit(word)) != 0 && !found_[word] &&
            lies_at_either_width(words_[word], bytes, size, at, edges)) {
            mark_found(word);
        }
    }
    return all_found();
}

void TextSearch::mark_found(std::size_t word) {
    found_[word] = true;
    ++found_count_;
    list_words_by_char();
}

// The words not found yet, by their first and by their second character
// in either case; a wide form's second byte is zero, and a word of one
// character has any second byte.
void TextSearch::list_words_by_char() {
    first_char_words_.fill(0);
    second_char_words_.fill(0);
    for (std::size_t word = 0; word < words_.size(); ++word) {
        if (found_[word]) {
            continue;
        }
        const std::uint32_t bit = word_bit(word);
        const std::string& lower = words_[word].lower;
        for (const unsigned c : {to_lower(static_cast<unsigned char>(lower[0])),
                                 to_upper(static_cast<unsigned char>(lower[0]))}) {
            first_char_words_[c] |= bit;
        }
        second_char_words_[0] |= bit;
        if (lower.size() == 1) {
            for (std::uint32_t& words : second_char_words_) {
                words |= bit;
            }
            continue;
        }
        for (const unsigned c : {to_lower(static_cast<unsigned char>(lower[1])),
                                 to_upper(static_cast<unsigned char>(lower[1]))}) {
            second_char_words_[c] |= bit;
        }
    }
}

void TextSearch::keep_tail(const std::uint8_t* bytes, std::size_t size) {
    if (tail_.size() + size > context_) {
        fed_all_in_tail_ = false;
    }
    if (size >= context_) {
        tail_.assign(bytes + (size - context_), bytes + size);
        return;
    }
    const std::size_t kept = std::min(tail_.size(), context_ - size);
    tail_.erase(tail_.begin(), tail_.end() - static_cast<std::ptrdiff_t>(kept));
    tail_.insert(tail_.end(), bytes, bytes + size);
}

}  // namespace check
