#pragma once

// The plugin's built-in patch set: what it writes into the host, where.

#include <cstdint>

#include "hostmem/host_image.h"

namespace plugin {

// A patch is an absolute host address and the value stored there, little-
// endian; the value's type gives the width written. Addresses assume the
// host's main image at its preferred base and are never rebased.
struct Patch {
    hostmem::HostAddress address;
    std::uint32_t value;
};

inline constexpr Patch kPatches[] = {
    {0x00748745, 0x00B43014},
};

// Writes every patch of the set into the host, in list order.
void apply_patches();

}  // namespace plugin
