#pragma once

// Whether a name or path survives a program's narrow-character file calls.
// A program that takes its paths in the ANSI code page cannot name a file
// whose path has a character that page lacks: Windows turns it into the
// default character, or into a look-alike letter, and names another file.

#include <string>

namespace check {

// The code page that the system's narrow-character calls use.
unsigned ansi_code_page();

// False when converting `text` to `code_page` without look-alike
// (best-fit) letters needs the default character; always true for UTF-8
// (65001), which holds every character. The code page is given, so that
// the decision can be made for a system other than this one.
bool fits_code_page(const std::wstring& text, unsigned code_page);

}  // namespace check
