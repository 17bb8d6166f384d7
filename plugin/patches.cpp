#include "patches.h"

#include <cstdint>

#include "hostmem/protect.h"

namespace plugin {
namespace {

// A patch is an absolute host address and the value stored there; the
// value's type gives the width written.
struct Patch {
    hostmem::HostAddress address;
    std::uint32_t value;
};

constexpr Patch kPatches[] = {
    {0x00748745, 0x00B43014},
};

}  // namespace

void apply_patches() {
    for (const Patch& patch : kPatches) {
        hostmem::write_host(patch.address, patch.value);
    }
}

}  // namespace plugin
