#pragma once

// Whether a path survives a program's narrow-character file calls. A
// program that takes its paths in the ANSI code page cannot name a file
// whose path has a character that page lacks: Windows turns it into the
// default character, or into a look-alike letter, and names another file.

#include <string>

namespace check {

// False when converting `path` to the ANSI code page without look-alike
// (best-fit) letters needs the default character; always true when the
// ANSI code page is UTF-8, which holds every character.
bool fits_ansi_code_page(const std::wstring& path);

}  // namespace check
