#pragma once

// The DLLs that a program names in its import directory and in its
// delay-load import directory, as the file lays them out.

#include <string>
#include <vector>

#include "check/platform/file_reader.h"
#include "check/program/program_headers.h"

namespace check {

std::vector<std::string> imported_dlls(const ReadOnlyFile& file, const ProgramHeaders& headers);

}  // namespace check
