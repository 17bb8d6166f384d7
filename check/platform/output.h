#pragma once

// The check's standard output. To a console the text goes as wide
// characters, so that every name shows as it is; to a pipe or a file it
// goes as UTF-8, so that scripts and pasted reports read it alike.

#include <string>
#include <vector>

namespace check {

// False when the line could not be written whole: a full disk, a closed
// handle or pipe, a console that took only part of it. A report that is
// lost is no report. To a console, a line wider than it is, in the columns
// its characters take, wraps at words; to a pipe or a file it stays whole.
[[nodiscard]] bool write_line(const std::wstring& line);

// The same for each of `lines`, in order, asking once what the output is:
// under Wine the question costs a call to its server, some 50 us, which is
// many times what writing a line to a file does. False unless every line
// was written whole.
[[nodiscard]] bool write_lines(const std::vector<std::wstring>& lines);

// When the console was opened for this process alone, as it is when a
// player double-clicks the check, its window closes with the process:
// then this writes `prompt`, which asks for Enter, and waits for it. From
// a console of its own caller, from a Unix terminal under Wine, or with
// its output redirected, it returns at once.
void hold_own_console_open(const wchar_t* prompt);

}  // namespace check
