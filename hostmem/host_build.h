#pragma once

// Which build of which host program the plugin runs in, worked out once per
// load from the host image's entry point.

#include <cstdint>

#include "host_image.h"
#include "known_builds.h"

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

// The code byte that tells the two variants of the probed builds apart, and
// what it holds in the variant marked 'H' (a near jump). The address is
// absolute: it is not moved with an image that lies elsewhere.
inline constexpr HostAddress kProbeSite = 0x00406A20;
inline constexpr std::uint8_t kNearJumpOpcode = 0xE9;
inline constexpr char kVariantMarkH = 'H';

// Writes the fields of `row` into `build`. A probing row also gets the code
// byte at kProbeSite from `read_probe_byte(kProbeSite)` and is marked 'H'
// when that byte is a near jump; every other row clears the mark, so no
// earlier contents of `build` survive.
template <typename ReadProbeByte>
void record_known_build(HostBuild& build, const KnownBuild& row, ReadProbeByte&& read_probe_byte) {
    build.host_code = row.host_code;
    build.region_code = row.region_code;
    build.major = row.major;
    build.minor = row.minor;
    build.revision1 = row.revision1;
    build.revision2 = row.revision2;
    build.alt_distribution = row.alt_distribution;
    build.variant_mark = row.probe && read_probe_byte(kProbeSite) == kNearJumpOpcode ? kVariantMarkH : 0;
}

// The process-wide record. The first call identifies the host; concurrent
// first callers wait for it, and every later call returns at once.
const HostBuild& host_build();

// Fills `build` from the table row of the host's entry key and returns true;
// leaves `build` as it was and returns false for a key the table lacks.
bool identify_host_build(HostBuild& build);

}  // namespace hostmem
