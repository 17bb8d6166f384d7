#pragma once

// Program files mutated from the layouts the check tests make: header
// fields, section table entries, NT headers moved, sections laid over the
// headers, files cut short and bytes flipped. Each file comes from a seed
// and its number alone, so that any one of them can be made again.

#include <cstdint>
#include <string>
#include <vector>

namespace mutants {

struct Mutant {
    std::vector<std::uint8_t> bytes;
    std::string shape;                   // the layout it was made from
    std::vector<std::string> mutations;  // what was changed, in the order it was
};

Mutant make(std::uint32_t seed, std::uint32_t number);

}  // namespace mutants
