/*
 * Turns the text of nested pairs into a tree of nodes in one pass. The reader's tokens feed a
 * recursive descent that calls itself for each block, and a `Keep` handed down with each call
 * decides whether pairs are stored or only checked. Any failure returns false through every level,
 * so a caller gets a whole tree or none. Lookups then walk the finished tree and return pointers
 * into it, which hold only while that tree lives unchanged.
 */
#include "check/steam/vdf.h"

namespace check {
namespace {

// Bytes outside A to Z, those of UTF-8 sequences among them, pass through unchanged, whatever the
// locale.
char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

enum class TokenKind { text, open, close, end, fault };

struct Token {
    TokenKind kind;
    std::string text;
    bool bare = false;  // a word without quotes
};

// Good for one read, since `at_` and `kept_count_` are not reset. It holds only a view of the text
// and a reference to the path, so both must outlive it.
class Reader {
public:
    Reader(std::string_view text, const std::vector<std::string_view>& kept) : text_(text), kept_(kept) {
        // A byte-order mark that an editor may have put first.
        constexpr std::string_view kMark = "\xEF\xBB\xBF";
        if (text_.substr(0, kMark.size()) == kMark) {
            at_ = kMark.size();
        }
    }

    std::optional<VdfNode> read() {
        VdfNode top;
        top.block = true;
        const Keep keep = kept_.empty() ? Keep{Mode::all, 0} : Keep{Mode::along, 0};
        if (!read_pairs(0, keep, &top, /*inside=*/false)) {
            return std::nullopt;
        }
        return top;
    }

private:
    // What is kept of a block's pairs: all of them, those along the kept
    // path at its step `step`, or none.
    enum class Mode { all, along, none };
    // `step` counts only in mode `along`, where it must stay below `kept_.size()`, because
    // keep_below indexes with it. An empty path therefore starts in mode `all`.
    struct Keep {
        Mode mode;
        std::size_t step;
    };

    // The keep of the block under a pair of key `key`.
    Keep keep_below(const Keep& keep, std::string_view key) const {
        // With the path A > B, a top-level A gives `along` at step 1, a B inside it gives `all`,
        // and any other block gives `none`, which everything below it inherits.
        if (keep.mode != Mode::along || !same_key(key, kept_[keep.step])) {
            return {keep.mode == Mode::all ? Mode::all : Mode::none, 0};
        }
        return keep.step + 1 == kept_.size() ? Keep{Mode::all, 0} : Keep{Mode::along, keep.step + 1};
    }

    void skip_space_and_comments() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                ++at_;
            } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
                const std::size_t line_end = text_.find('\n', at_);
                at_ = line_end == std::string_view::npos ? text_.size() : line_end + 1;
            } else {
                return;
            }
        }
    }

    Token next() {
        skip_space_and_comments();
        if (at_ >= text_.size()) {
            return {TokenKind::end, {}};
        }
        const char c = text_[at_];
        if (c == '{' || c == '}') {
            ++at_;
            return {c == '{' ? TokenKind::open : TokenKind::close, {}};
        }
        if (c == '"') {
            return quoted();
        }
        // The character here is no space, brace or quote, so the word has at least one character
        // and the reader always moves on. `//` starts a comment only between tokens: `a//b` is one
        // word.
        const std::size_t start = at_;
        while (at_ < text_.size()) {
            const char w = text_[at_];
            if (w == ' ' || w == '\t' || w == '\r' || w == '\n' || w == '\f' || w == '\v' || w == '{' ||
                w == '}' || w == '"') {
                break;
            }
            ++at_;
        }
        return {TokenKind::text, std::string(text_.substr(start, at_ - start)), true};
    }

    // A quoted string, its escapes read; a string that the file ends
    // inside is a file cut short.
    Token quoted() {
        std::string text;
        for (++at_; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return {TokenKind::text, std::move(text)};
            }
            if (c == '\\' && at_ + 1 < text_.size()) {
                const char escaped = text_[at_ + 1];
                const char meant = escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
                // An escaped quote must be taken here, or it would end the string. For any other
                // letter the backslash is added alone and the next character is read as usual, so
                // `\q` stays `\q`.
                if (escaped == '"' || escaped == '\\' || escaped == 'n' || escaped == 't') {
                    text += meant;
                    ++at_;
                    continue;
                }
            }
            text += c;
        }
        return {TokenKind::fault, {}};
    }

    // A condition such as [$WIN32], which may follow a pair.
    static bool is_condition(const Token& token) {
        // Only a bare word counts, so a quoted "[x]" stays an ordinary key.
        return token.kind == TokenKind::text && token.bare && token.text.size() >= 2 &&
               token.text.front() == '[' && token.text.back() == ']';
    }

    bool keep_node(VdfNode* into, VdfNode node, VdfNode*& kept) {
        if (++kept_count_ > kVdfMaxNodes) {
            return false;
        }
        into->children.push_back(std::move(node));
        // This pointer lasts until the next push into the same `children`. read_pairs uses it only
        // while it fills the new node's own children, before it adds another sibling.
        kept = &into->children.back();
        return true;
    }

    // The pairs of a block up to its closing brace (`inside`) or of the
    // whole file up to its end, into `into` when it is kept.
    bool read_pairs(std::size_t depth, const Keep& keep, VdfNode* into, bool inside) {
        for (;;) {
            Token key = next();
            // The end of the text is right only at the top level, and a closing brace only inside
            // a block; either one elsewhere fails the whole file.
            if (key.kind == TokenKind::end) {
                return !inside;
            }
            if (key.kind == TokenKind::close) {
                return inside;
            }
            if (key.kind != TokenKind::text) {
                return false;
            }
            if (is_condition(key)) {
                continue;
            }
            Token value = next();
            if (value.kind == TokenKind::text) {
                // In mode `along` the plain values beside the path are dropped; only blocks on the
                // path itself are stored.
                if (into != nullptr && keep.mode == Mode::all) {
                    VdfNode* kept = nullptr;
                    if (!keep_node(into, {std::move(key.text), std::move(value.text), false, {}}, kept)) {
                        return false;
                    }
                }
                continue;
            }
            // A key must be followed by a value or an opening brace. The depth test comes before
            // the recursion and so bounds the stack: the 32nd nested block is read, the 33rd fails
            // the file.
            if (value.kind != TokenKind::open || depth + 1 > kVdfMaxDepth) {
                return false;
            }
            // Worked out before keep_node, which moves `key.text` away.
            const Keep below = keep_below(keep, key.text);
            VdfNode* kept = nullptr;
            if (into != nullptr && below.mode != Mode::none &&
                !keep_node(into, {std::move(key.text), {}, true, {}}, kept)) {
                return false;
            }
            // A block that is not kept passes a null `kept` down, yet is still parsed to its
            // closing brace, so that damage inside it is found.
            if (!read_pairs(depth + 1, below, kept, /*inside=*/true)) {
                return false;
            }
        }
    }

    std::string_view text_;
    const std::vector<std::string_view>& kept_;
    std::size_t at_ = 0;
    std::size_t kept_count_ = 0;
};

// Goes back when a branch fails: for Valve > Steam, a first "Valve" without a Steam block returns
// false and a later "valve" is tried. Values on the way are passed over, and an empty path finds
// the starting node itself.
bool find_along(const VdfNode& node, const std::vector<std::string_view>& path, std::size_t step,
                const VdfNode*& found) {
    if (step == path.size()) {
        found = &node;
        return true;
    }
    for (const VdfNode& child : node.children) {
        if (child.block && same_key(child.key, path[step]) && find_along(child, path, step + 1, found)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower_ascii(a[i]) != lower_ascii(b[i])) {
            return false;
        }
    }
    return true;
}

const VdfNode* VdfNode::child(std::string_view wanted) const {
    // The match may be a value or a block, whichever comes first; value_of below skips blocks of
    // the same key.
    for (const VdfNode& node : children) {
        if (same_key(node.key, wanted)) {
            return &node;
        }
    }
    return nullptr;
}

const std::string* VdfNode::value_of(std::string_view wanted) const {
    for (const VdfNode& node : children) {
        if (!node.block && same_key(node.key, wanted)) {
            return &node.value;
        }
    }
    return nullptr;
}

const VdfNode* VdfNode::find(const std::vector<std::string_view>& path) const {
    const VdfNode* found = nullptr;
    find_along(*this, path, 0, found);
    return found;
}

std::optional<VdfNode> read_vdf(std::string_view text, const std::vector<std::string_view>& kept) {
    // The nodes own copies of their text, so the result does not depend on `text` or `kept` after
    // the call.
    return Reader(text, kept).read();
}

}  // namespace check
