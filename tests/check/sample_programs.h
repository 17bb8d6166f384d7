#pragma once

// Two programs that the check's run tests lay beside it or name, one of a
// known build and one of none, the lines the check reports under each in a
// folder without loaders, and the block of such a folder.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/check/test_program.h"

namespace sample_programs {

inline std::vector<std::uint8_t> known_program() {
    return test_program::file_bytes(test_program::owning_sites(0x0082533C));
}

inline std::vector<std::uint8_t> unknown_program() {
    return test_program::file_bytes(test_program::owning_sites(0x004014B0));
}

inline const std::string kSite = "  patch site: 0x00748745 in the image, section .text, holds 8B 44 24 04";
inline const std::string kPatched = "  verdict: patched when Vasperine.asi loads";
inline const std::string kNoLoader = "  loader: none in this folder";
inline const std::string kNoLoaderName = "  loader names it imports: none";

inline std::vector<std::string> known_report() {
    return {"  build: S 1.1 E, entry key 0x0082533C", kSite, kPatched, kNoLoader, kNoLoaderName};
}

inline std::vector<std::string> unknown_report() {
    return {"  build: unknown, entry key 0x004014B0", kSite, kPatched, kNoLoader, kNoLoaderName};
}

// The block of a folder, at `path` in UTF-8, that holds no copy of the
// plugin and no loader; a path beyond the Western code page gets its note.
// The note on copies that loaders load, naming the one to keep.
inline std::string copies_note(int count, const std::string& kept) {
    return "  note: " + std::to_string(count) +
           " copies of Vasperine.asi; a loader loads each of them; keep " + kept + " and delete the others";
}

inline std::vector<std::string> empty_folder_block(const std::string& path, bool beyond_ansi = false) {
    std::vector<std::string> block{path + "\\", "  plugin: none in this folder or the folders inside it",
                                   "  loader: none: no DLL here looks for .asi files"};
    if (beyond_ansi) {
        block.push_back(
            "  note: this folder's path has characters outside the system's ANSI code page; loaders that "
            "read "
            "ANSI paths cannot load plugins from here");
    }
    return block;
}

}  // namespace sample_programs
