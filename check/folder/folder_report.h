#pragma once

// What the check tells of a game's folder after its programs: whether
// Vasperine.asi will be loaded there at all.

#include <deque>
#include <string>
#include <vector>

#include "check/folder/loaders.h"

namespace check {

struct GameFolder {
    std::wstring path;  // full, without a trailing backslash
    std::vector<Loader> loaders;
};

// The folders of the programs checked, each with its loaders, found once,
// in the order in which the programs first name them.
class GameFolders {
public:
    // The folder that holds the program at `program_path`, a full path.
    const GameFolder& folder_of(const std::wstring& program_path);
    // The folder at `path`, full.
    const GameFolder& folder(const std::wstring& path);

    const std::deque<GameFolder>& all() const { return folders_; }

private:
    // A deque, so that a folder given out stays where it is as others come.
    std::deque<GameFolder> folders_;
};

// The folder's block: its path, the copies of the plugin, the loaders and
// the notes that apply.
std::vector<std::wstring> folder_block(const GameFolder& folder);

}  // namespace check
