#pragma once

// Which build of which host program the plugin runs in, worked out once per
// load from the host image's entry point.

#include <cstdint>

namespace hostmem {

struct HostBuild {
    const char* plugin_name;
    char host_code;    // '3', 'V', 'S', 'I' or 'E'; 0 for a host not in the table
    char region_code;  // 'U', 'E', or 0 for builds without a region letter
    std::uint8_t major;
    std::uint8_t minor;
    std::uint8_t revision1;
    std::uint8_t revision2;
    char variant_mark;      // 'H' when the probed code byte is a near jump, else 0
    bool alt_distribution;  // tells apart builds with equal code and version
};

// The process-wide record. The first call identifies the host; concurrent
// first callers wait for it, and every later call returns at once.
const HostBuild& host_build();

// Fills `build` from the table row of the host's entry key and returns true;
// leaves `build` as it was and returns false for a key the table lacks.
bool identify_host_build(HostBuild& build);

}  // namespace hostmem
