/*
 * Splits launch options into words the way a POSIX shell does and works out which assignments
 * reach the game. OptionsReader goes over the text once: its read functions gather a word in
 * word_, finish_word turns that into a ShellWord and notes beside it whether it is an operator,
 * and find_prefix runs last, since it needs the whole list. prefix_assignment and prefix_value
 * then only look in that result. Nothing is expanded, and each word's offsets refer to the text as
 * typed.
 */
#include "check/steam/launch_options.h"

#include <algorithm>

namespace check {
namespace {

constexpr std::wstring_view kCommand = L"%command%";
constexpr std::wstring_view kOperators = L";&|<>()";

bool is_blank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

bool is_operator(wchar_t c) {
    return kOperators.find(c) != std::wstring_view::npos;
}

bool starts_name(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_';
}

bool in_name(wchar_t c) {
    return starts_name(c) || (c >= L'0' && c <= L'9');
}

// A word as it is read: its text, and where in that text the first
// character stands that a quote or a backslash gave, since the shell
// takes NAME= as an assignment only when nothing of it was quoted.
struct WordBeingRead {
    std::wstring text;
    std::size_t begin = 0;
    std::size_t quoted_from = std::wstring::npos;
    bool started = false;
    bool is_operator = false;

    // Later calls for the same word change nothing, so begin stays at its first character, be it a
    // quote or a backslash.
    void start(std::size_t at) {
        if (!started) {
            started = true;
            begin = at;
        }
    }
    void add_quoted(wchar_t c) {
        if (quoted_from == std::wstring::npos) {
            quoted_from = text.size();
        }
        text += c;
    }
};

class OptionsReader {
public:
    explicit OptionsReader(std::wstring_view text) : text_(text) {}

    ParsedOptions read() {
        while (at_ < text_.size()) {
            const wchar_t c = text_[at_];
            if (is_blank(c)) {
                // The word is finished before at_ moves on, since finish_word takes at_ as the
                // word's end.
                finish_word();
                ++at_;
            } else if (is_operator(c)) {
                finish_word();
                word_.start(at_);
                word_.is_operator = true;
                while (at_ < text_.size() && is_operator(text_[at_])) {
                    word_.text += text_[at_++];
                }
                finish_word();
            } else if (c == L'#' && !word_.started) {
                // A comment runs up to the line end, which is left for the next turn to read as a
                // blank. Within a word, as in a#b, the # is an ordinary character.
                const std::size_t line_end = text_.find(L'\n', at_);
                at_ = line_end == std::wstring_view::npos ? text_.size() : line_end;
            } else if (c == L'\\') {
                read_escape();
            } else if (c == L'\'') {
                read_single_quoted();
            } else if (c == L'"') {
                read_double_quoted();
            } else {
                word_.start(at_);
                word_.text += c;
                ++at_;
            }
        }
        finish_word();
        find_prefix();
        return std::move(options_);
    }

private:
    void read_escape() {
        word_.start(at_);
        // A backslash at the very end has nothing to escape and stays as a character.
        if (at_ + 1 >= text_.size()) {
            word_.text += L'\\';
            ++at_;
            return;
        }
        // A backslash before a line end joins the two lines.
        if (text_[at_ + 1] != L'\n') {
            word_.add_quoted(text_[at_ + 1]);
        }
        at_ += 2;
    }

    void read_single_quoted() {
        word_.start(at_);
        // Set even when the quotes turn out empty: in A""=1 it is 1, the '=' also stands at 1, and
        // so the word is no assignment.
        if (word_.quoted_from == std::wstring::npos) {
            word_.quoted_from = word_.text.size();
        }
        const std::size_t close = text_.find(L'\'', at_ + 1);
        if (close == std::wstring_view::npos) {
            options_.complete = false;
            at_ = text_.size();
            return;
        }
        word_.text.append(text_.substr(at_ + 1, close - at_ - 1));
        at_ = close + 1;
    }

    void read_double_quoted() {
        word_.start(at_);
        if (word_.quoted_from == std::wstring::npos) {
            word_.quoted_from = word_.text.size();
        }
        for (++at_; at_ < text_.size(); ++at_) {
            const wchar_t c = text_[at_];
            if (c == L'"') {
                ++at_;
                return;
            }
            // Before any other character the backslash is kept: "a\b" reads as a\b, while "a\$b"
            // reads as a$b. An escaped line end drops out whole.
            if (c == L'\\' && at_ + 1 < text_.size()) {
                const wchar_t next = text_[at_ + 1];
                if (next == L'"' || next == L'\\' || next == L'$' || next == L'`' || next == L'\n') {
                    if (next != L'\n') {
                        word_.text += next;
                    }
                    ++at_;
                    continue;
                }
            }
            word_.text += c;
        }
        options_.complete = false;
    }

    void finish_word() {
        if (!word_.started) {
            return;
        }
        ShellWord word;
        word.text = std::move(word_.text);
        word.begin = word_.begin;
        word.end = at_;
        // %command% is looked for in the typed text and not in the read one, so it counts inside
        // quotes, but not when quotes or backslashes break it up.
        const std::wstring_view written = text_.substr(word.begin, word.end - word.begin);
        word.command = !word_.is_operator && written.find(kCommand) != std::wstring_view::npos;
        const std::size_t equals = word.text.find(L'=');
        if (!word_.is_operator && equals != std::wstring::npos && equals != 0 &&
            (word_.quoted_from == std::wstring::npos || equals < word_.quoted_from) &&
            starts_name(word.text.front())) {
            word.assignment = true;
            // 1A=x has already failed at starts_name; A-B=x gets here and fails on the '-'.
            for (std::size_t i = 0; i < equals; ++i) {
                word.assignment = word.assignment && in_name(word.text[i]);
            }
            word.equals = equals;
        }
        options_.words.push_back(std::move(word));
        // One flag for each word, at the same index, which find_prefix relies on.
        operators_.push_back(word_.is_operator);
        word_ = WordBeingRead{};
    }

    // The assignments in front of the first other word of the simple
    // command that holds %command% reach the game.
    void find_prefix() {
        const std::vector<ShellWord>& words = options_.words;
        std::size_t start = 0;
        // For cd x && A=1 %command% the operator at index 2 moves start to 3; the command word at
        // index 4 ends the search, and the prefix is the one word A=1.
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (operators_[i]) {
                start = i + 1;
            } else if (words[i].command) {
                break;
            }
        }
        // Without this, start would be left behind the last operator.
        if (std::none_of(words.begin(), words.end(), [](const ShellWord& word) { return word.command; })) {
            start = 0;
        }
        std::size_t prefix = 0;
        while (start + prefix < words.size() && words[start + prefix].assignment) {
            ++prefix;
        }
        options_.command_start = start;
        options_.prefix = prefix;
        // Begins after the prefix, so a %command% that only stands in an assignment's value, as in
        // A=%command%, leaves command_follows false.
        for (std::size_t i = start + prefix; i < words.size() && !operators_[i]; ++i) {
            if (words[i].command) {
                options_.command_follows = true;
                return;
            }
        }
    }

    std::wstring_view text_;
    std::size_t at_ = 0;
    WordBeingRead word_;
    ParsedOptions options_;
    std::vector<bool> operators_;
};

}  // namespace

// The result holds its own strings, so the text needs to live only for this call.
ParsedOptions parse_launch_options(std::wstring_view text) {
    return OptionsReader(text).read();
}

std::optional<std::size_t> prefix_assignment(const ParsedOptions& options, std::wstring_view name) {
    if (!options.complete || !options.command_follows) {
        return std::nullopt;
    }
    std::optional<std::size_t> found;
    // The loop goes on after a match, since in a shell the last assignment of a name counts.
    for (std::size_t i = options.command_start; i < options.command_start + options.prefix; ++i) {
        const ShellWord& word = options.words[i];
        if (std::wstring_view(word.text).substr(0, word.equals) == name) {
            found = i;
        }
    }
    return found;
}

std::optional<std::wstring> prefix_value(const ParsedOptions& options, std::wstring_view name) {
    const std::optional<std::size_t> index = prefix_assignment(options, name);
    if (!index) {
        return std::nullopt;
    }
    const ShellWord& word = options.words[*index];
    return word.text.substr(word.equals + 1);
}

}  // namespace check
