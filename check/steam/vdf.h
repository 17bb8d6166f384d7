#pragma once

// Steam's settings files (libraryfolders.vdf, appmanifest_*.acf,
// localconfig.vdf): text of nested "key" "value" and "key" { ... } pairs.
// These files come from outside the check and may be cut short while Steam
// writes them, damaged or made up: the reader bounds its depth and the
// nodes it keeps, and gives nothing for a file it cannot read whole.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace check {

struct VdfNode {
    std::string key;    // as the file spells it, its escapes read
    std::string value;  // a value's text; empty for a block
    bool block = false;
    std::vector<VdfNode> children;  // a block's pairs, in the file's order

    // The first pair of this block whose key is `key` in any case; keys
    // compare by their ASCII letters, as Steam compares them.
    const VdfNode* child(std::string_view key) const;
    // The first value (not a block) whose key is `key`, in any case.
    const std::string* value_of(std::string_view key) const;
    // The first block reached by following `path`, one key in any case a
    // step, trying each pair of a matching key in turn: a file may hold
    // "Valve" and "valve" both.
    const VdfNode* find(const std::vector<std::string_view>& path) const;
};

// How deep blocks may nest; Steam's files nest six deep at most.
inline constexpr std::size_t kVdfMaxDepth = 32;
// How many pairs the reader keeps of one file.
inline constexpr std::size_t kVdfMaxNodes = 200000;

// The pairs of a file's text, as a block holding its top-level pairs; none
// when it is cut short, nests too deep or holds more than kVdfMaxNodes.
// With a `kept` path, only the pairs along it (each key in any case) and
// everything below its end are kept, so that a large file costs the memory
// of the part asked for; the rest is still read through, so that a file
// cut short anywhere gives none.
//
// Keys and values are quoted ("..." with \" \\ \n \t read as Steam writes
// them; any other backslash stays as it is) or bare words; `//` starts a
// comment to the end of its line, and a condition such as [$WIN32] after a
// pair is passed over.
std::optional<VdfNode> read_vdf(std::string_view text, const std::vector<std::string_view>& kept = {});

// Whether two keys are the same in any case of their ASCII letters.
bool same_key(std::string_view a, std::string_view b);

}  // namespace check
