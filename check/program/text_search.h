#pragma once

// Finds words in a file's bytes, as the file names the files and DLLs it
// looks for: in narrow text (one byte a character) and in wide text
// (UTF-16LE, at any byte offset), without regard to ASCII case. The file is
// fed in pieces of any size, read once, with memory that does not grow with
// the file; a word may straddle two pieces.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace check {

struct TextWord {
    std::string lower;  // the word in lowercase ASCII, e.g. ".asi" or "dinput8.dll"; not empty
    // not_name_char: not directly after an ASCII letter, digit or '_'; in
    // wide text such a unit counts only where the unit before it is wide
    // text too (its high byte zero), since the last letter of a narrow
    // string and its terminator read as one unit with the letter before.
    enum class Before { anything, not_name_char } before;
    // not_alnum: not directly followed by an ASCII letter or digit;
    // not_name_char: not directly followed by an ASCII letter, digit or '_';
    // terminator: directly followed by a zero char (0x00 in narrow text,
    // 0x0000 in wide). In wide text both look at the neighbouring 16-bit
    // unit.
    enum class After { anything, not_alnum, not_name_char, terminator } after;
    // narrow: only in narrow text, as a program that takes ANSI names holds it.
    enum class Width { either, narrow } width = Width::either;
    // Not where directly after this text, in the word's width: ".\\*" for
    // a ".asi" that is no part of the relative pattern .\*.asi.
    std::string not_after = {};
};

class TextSearch {
public:
    explicit TextSearch(std::vector<TextWord> words);

    // The next piece of the file.
    void feed(const std::uint8_t* bytes, std::size_t size);

    // Whether the word (an index into the words given) lies in the bytes fed
    // so far, taken as the whole file: after the last piece, whether the
    // file holds it.
    bool found(std::size_t word) const;

    // Every word is found whatever bytes follow, so that a reader may stop.
    bool all_found() const { return found_count_ == words_.size(); }

    // A file may be searched in parts, one search each, when each part's
    // search but the first starts after the bytes before its part and each
    // but the last is asked found_before_end(): a word found by any of them
    // is in the file, and each word of the file is found by one.
    //
    // The bytes just before the first piece, at most context() of them
    // counting: what a word at the part's start follows, not searched
    // themselves. Before the first feed.
    void start_after(const std::uint8_t* bytes, std::size_t size);
    std::size_t context() const { return context_; }

    // Whether the word lies in the bytes fed, taken as a part that the file
    // goes on after: a word that its last context() bytes would decide is
    // left to the next part's search, which starts after them.
    bool found_before_end(std::size_t word) const { return found_[word]; }

private:
    // Marks the words found in bytes fed, which start the file or not.
    void scan(const std::uint8_t* bytes, std::size_t size, bool starts_file);
    // Marks those of `words` (their bits) that lie at `at`; true when every
    // word is found.
    bool try_words(const std::uint8_t* bytes, std::size_t size, std::size_t at, std::uint32_t words,
                   bool starts_file);
    void mark_found(std::size_t word);
    void list_words_by_char();
    void keep_tail(const std::uint8_t* bytes, std::size_t size);

    std::vector<TextWord> words_;
    std::vector<bool> found_;
    std::size_t found_count_ = 0;
    // The words not found yet (a bit each) that a byte may start, and that
    // a byte may follow the first character of.
    std::array<std::uint32_t, 256> first_char_words_{};
    std::array<std::uint32_t, 256> second_char_words_{};
    // A word's widest context, its wide form with what it must not follow
    // (two units at least) before it and a unit after, less one byte: the
    // last bytes fed, kept for a word that straddles into the next piece,
    // and room for those and as many of the next.
    std::size_t context_ = 0;
    std::vector<std::uint8_t> tail_;
    std::vector<std::uint8_t> seam_;
    bool fed_all_in_tail_ = true;  // tail_ holds the file from its start
};

}  // namespace check
