#pragma once

// The host builds the plugin must recognise, written out independently of
// the plugin's own table so that a slip in either shows up.

#include <cstdint>
#include <cstdio>
#include <string>

namespace expected {

struct Build {
    std::uint32_t entry_key;
    char host_code;
    char region_code;
    std::uint8_t major, minor, revision1, revision2;
    bool alt_distribution;
    bool probe;
};

// clang-format off
constexpr Build kKnownBuilds[] = {
    // entry key  host region major minor rev1 rev2 alt_distribution probe
    {0x005C1E70, '3', 0,   1, 0, 0, 0, false, false},
    {0x005C2130, '3', 0,   1, 1, 0, 0, false, false},
    {0x005C6FD0, '3', 0,   1, 1, 0, 0, true,  false},
    {0x009912ED, '3', 0,   1, 1, 0, 0, true,  false},
    {0x00667BF0, 'V', 0,   1, 0, 0, 0, false, false},
    {0x00667C40, 'V', 0,   1, 1, 0, 0, false, false},
    {0x00666BA0, 'V', 0,   1, 1, 0, 0, true,  false},
    {0x00A402ED, 'V', 0,   1, 1, 0, 0, true,  false},
    {0x00824570, 'S', 'U', 1, 0, 0, 0, false, true },
    {0x0082457C, 'S', 'U', 1, 0, 0, 0, false, true },
    {0x008245B0, 'S', 'E', 1, 0, 0, 0, false, true },
    {0x008245BC, 'S', 'E', 1, 0, 0, 0, false, true },
    {0x008252FC, 'S', 'U', 1, 1, 0, 0, false, false},
    {0x0082533C, 'S', 'E', 1, 1, 0, 0, false, false},
    {0x0085EC4A, 'S', 0,   3, 0, 0, 0, true,  false},
    {0x00D3C3DB, 'S', 0,   3, 0, 0, 0, true,  false},
    {0x00C965AD, 'I', 'U', 1, 0, 0, 4, false, false},
    {0x00D0D011, 'I', 'U', 1, 0, 0, 7, false, false},
    {0x00D0AF06, 'E', 'U', 1, 1, 2, 0, false, false},
};
// clang-format on

// Keys next to known ones, the bare preferred base, and keys from far off.
constexpr std::uint32_t kUnknownKeys[] = {0x00400000, 0x00401000, 0x005C1E6F, 0x005C1E71,
                                          0x00824571, 0x00D0AF07, 0x00000000, 0xFFFFFFFF};

inline std::string key_name(std::uint32_t key) {
    char name[16];
    std::snprintf(name, sizeof name, "key_%08X", static_cast<unsigned>(key));
    return name;
}

}  // namespace expected
