#pragma once

// A game's launch options on Steam, read as the shell that Steam hands them
// to reads them. Steam puts the game's command where the text says
// %command%; the NAME=value words in front of the command's first other
// word become the environment of the program it starts (the game, or a
// wrapper that starts the game with its own environment passed on). After
// it, or in a text without %command%, which Steam puts after the game's
// command, they are only the game's arguments.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace check {

// One word of the text as the shell splits it.
struct ShellWord {
    std::wstring text;        // its quotes and escapes read
    std::size_t begin = 0;    // where it stands in the options' text
    std::size_t end = 0;      // one past its last character there
    std::size_t equals = 0;   // for an assignment, where its '=' stands in `text`
    bool assignment = false;  // NAME=value, its name and '=' unquoted
    bool command = false;     // holds Steam's %command% as written
};

struct ParsedOptions {
    std::vector<ShellWord> words;
    // False when a quote is never closed: the shell then runs nothing.
    bool complete = true;
    // The simple command (the words between the shell's operators) that
    // holds the first %command%: its first word, and how many words stand
    // in its shell prefix, the assignments before its first other word.
    // Without %command%, the first simple command's.
    std::size_t command_start = 0;
    std::size_t prefix = 0;
    // Some word of that command after its prefix holds %command%: only then
    // does the prefix reach the game.
    bool command_follows = false;
};

// The words of a text: split at unquoted spaces, tabs and line ends, and at
// the shell's unquoted operators (; & | < > ( )), each a word of its own; a
// backslash outside quotes takes the next character as it is, '...'
// quotes take every character as it is, and "..." all but \" \\ \$ \`,
// where the backslash goes. A $ is left as written: the options are shown
// as typed, and no variable of the game's session is known here.
ParsedOptions parse_launch_options(std::wstring_view text);

// The value that the options' shell prefix gives the variable `name` (the
// last of its assignments there), when they have it and %command% follows.
std::optional<std::wstring> prefix_value(const ParsedOptions& options, std::wstring_view name);

// The index in `options.words` of the prefix's last assignment of `name`.
std::optional<std::size_t> prefix_assignment(const ParsedOptions& options, std::wstring_view name);

}  // namespace check
