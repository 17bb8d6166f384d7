#pragma once

// The answer's lines, first in the report: the heading of the folder
// checked, the answer, and a line for each program that is not the game.

#include <string>
#include <vector>

#include "check/answer/answer.h"

namespace check {

// `folder` as its block names it, "C:\Games\Example\".
std::vector<std::wstring> answer_lines(const std::wstring& folder, const FolderAnswer& answer);

// The line that tells what one thing to do is.
std::wstring step_text(const Step& step);

}  // namespace check
