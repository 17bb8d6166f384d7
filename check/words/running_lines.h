#pragma once

// The lines of the running game's blocks, told from what its processes
// hold.

#include <string>
#include <vector>

#include "check/running/running_block.h"

namespace check {

// A block for each process, in the report's order.
std::vector<std::wstring> running_lines(const RunningReport& report);

}  // namespace check
