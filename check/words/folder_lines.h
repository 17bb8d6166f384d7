#pragma once

// The lines of a folder's block, told from its facts.

#include <string>
#include <vector>

#include "check/folder/folder_report.h"

namespace check {

// The folder's block: its path, the copies of the plugin, the loaders and
// the notes that apply.
std::vector<std::wstring> folder_lines(const FolderFacts& facts);

// The same, from the folder as found, with the platform's answers.
std::vector<std::wstring> folder_block(const GameFolder& folder,
                                       const FolderPlatform& platform = this_platform(),
                                       const std::vector<LoadedLoader>& loaded = {});

}  // namespace check
