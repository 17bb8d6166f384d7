#pragma once

// The builds of the host programs that the plugin recognises, as data: each
// is known by its entry key, the entry point its main image would have at
// the preferred base 0x00400000.

#include <cstdint>

namespace hostmem {

struct KnownBuild {
    std::uint32_t entry_key;
    char host_code;
    char region_code;
    std::uint8_t major;
    std::uint8_t minor;
    std::uint8_t revision1;
    std::uint8_t revision2;
    bool alt_distribution;
    bool probe;
};

// clang-format off
inline constexpr KnownBuild kKnownBuilds[] = {
    // entry key  host region major minor rev1 rev2 alt_distribution probe
    {0x005C1E70, '3', 0, 1, 0, 0, 0, false, false},
    {0x005C2130, '3', 0, 1, 1, 0, 0, false, false},
    {0x005C6FD0, '3', 0, 1, 1, 0, 0, true, false},
    {0x009912ED, '3', 0, 1, 1, 0, 0, true, false},
    {0x00667BF0, 'V', 0, 1, 0, 0, 0, false, false},
    {0x00667C40, 'V', 0, 1, 1, 0, 0, false, false},
    {0x00666BA0, 'V', 0, 1, 1, 0, 0, true, false},
    {0x00A402ED, 'V', 0, 1, 1, 0, 0, true, false},
    {0x00824570, 'S', 'U', 1, 0, 0, 0, false, true},
    {0x0082457C, 'S', 'U', 1, 0, 0, 0, false, true},
    {0x008245B0, 'S', 'E', 1, 0, 0, 0, false, true},
    {0x008245BC, 'S', 'E', 1, 0, 0, 0, false, true},
    {0x008252FC, 'S', 'U', 1, 1, 0, 0, false, false},
    {0x0082533C, 'S', 'E', 1, 1, 0, 0, false, false},
    {0x0085EC4A, 'S', 0, 3, 0, 0, 0, true, false},
    {0x00D3C3DB, 'S', 0, 3, 0, 0, 0, true, false},
    {0x00C965AD, 'I', 'U', 1, 0, 0, 4, false, false},
    {0x00D0D011, 'I', 'U', 1, 0, 0, 7, false, false},
    {0x00D0AF06, 'E', 'U', 1, 1, 2, 0, false, false},
};
// clang-format on

// The row of `entry_key`, or nullptr for a key that no known build has.
constexpr const KnownBuild* find_known_build(std::uint32_t entry_key) {
    for (const KnownBuild& row : kKnownBuilds) {
        if (row.entry_key == entry_key) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace hostmem
