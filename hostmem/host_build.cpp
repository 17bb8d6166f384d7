#include "host_build.h"

#include <atomic>
#include <cstring>

#include "known_builds.h"
#include "once.h"
#include "platform.h"
#include "protect.h"

namespace hostmem {
namespace {

constexpr const char* kPluginName = "Vasperine.asi";

// Entry keys are entry points as they would be with the image at this base.
constexpr std::uint32_t kPreferredImageBase = 0x00400000;

// Offsets in a PE image: the DOS header's e_lfanew, and AddressOfEntryPoint
// in the NT headers of a 32-bit image.
constexpr std::uintptr_t kOffsetOfLfanew = 0x3C;
constexpr std::uintptr_t kOffsetOfAddressOfEntryPoint = 0x28;

// The code byte that tells the two variants of the probed builds apart, and
// what it holds in the variant marked 'H' (a near jump).
constexpr HostAddress kProbeSite = 0x00406A20;
constexpr std::uint8_t kNearJumpOpcode = 0xE9;
constexpr char kVariantMarkH = 'H';

// The image's own header is always mapped readable, so it is read directly.
template <typename T>
T load_header_field(std::uintptr_t address) {
    T value;
    std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof(T));
    return value;
}

std::uint32_t host_entry_key() {
    const std::uintptr_t image_base = platform::host_image_base();
    const auto e_lfanew = load_header_field<std::int32_t>(image_base + kOffsetOfLfanew);
    const auto entry_point = load_header_field<std::uint32_t>(
        image_base + static_cast<std::uintptr_t>(e_lfanew) + kOffsetOfAddressOfEntryPoint);
    // The relative entry point placed at the preferred base, so that a
    // relocated image gives the key it would have at home.
    return entry_point + kPreferredImageBase;
}

const KnownBuild* find_known_build(std::uint32_t entry_key) {
    for (const KnownBuild& row : kKnownBuilds) {
        if (row.entry_key == entry_key) {
            return &row;
        }
    }
    return nullptr;
}

// Zero-initialised, so it needs no constructor to run before DllMain.
HostBuild g_host_build{};
std::atomic<int> g_host_build_once{kOnceNotStarted};

}  // namespace

bool identify_host_build(HostBuild& build) {
    const KnownBuild* row = find_known_build(host_entry_key());
    if (row == nullptr) {
        return false;
    }
    build.host_code = row->host_code;
    build.region_code = row->region_code;
    build.major = row->major;
    build.minor = row->minor;
    build.revision1 = row->revision1;
    build.revision2 = row->revision2;
    build.alt_distribution = row->alt_distribution;
    // Only a probed build can carry a mark; every other row clears it.
    build.variant_mark =
        row->probe && read_host<std::uint8_t>(kProbeSite) == kNearJumpOpcode ? kVariantMarkH : 0;
    return true;
}

const HostBuild& host_build() {
    run_once(g_host_build_once, [] {
        g_host_build.plugin_name = kPluginName;
        identify_host_build(g_host_build);
    });
    return g_host_build;
}

}  // namespace hostmem
