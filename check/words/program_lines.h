#pragma once

// The lines of a program's block, under its name, told from its facts.

#include <string>
#include <vector>

#include "check/folder/folder_report.h"
#include "check/folder/program_check.h"

namespace check {

// The lines under the program's name; with `folder`, the one that holds
// it, a line for each of its loaders too.
std::vector<std::wstring> program_lines(const ProgramFacts& program, const GameFolder* folder = nullptr);

// Why the file could not be checked, in the player's words.
std::wstring fault_text(const OpenOutcome& outcome);

}  // namespace check
