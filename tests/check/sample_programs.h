#pragma once

// Two programs that the check's run tests lay beside it or name, one of a
// known build and one of none, and the lines the check reports under each.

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

inline std::vector<std::string> known_report() {
    return {"  build: S 1.1 E, entry key 0x0082533C", kSite, kPatched};
}

inline std::vector<std::string> unknown_report() {
    return {"  build: unknown, entry key 0x004014B0", kSite, kPatched};
}

}  // namespace sample_programs
