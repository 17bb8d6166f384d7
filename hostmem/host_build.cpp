#include "host_build.h"

#include <atomic>
#include <cstddef>
#include <cstring>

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
constexpr KnownBuild kKnownBuilds[] = {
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

enum InitState : int { kNotStarted, kInitialising, kReady };
std::atomic<int> g_init_state{kNotStarted};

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
    if (g_init_state.load(std::memory_order_acquire) == kReady) {
        return g_host_build;
    }
    int expected = kNotStarted;
    if (g_init_state.compare_exchange_strong(expected, kInitialising, std::memory_order_acq_rel)) {
        g_host_build.plugin_name = kPluginName;
        identify_host_build(g_host_build);
        g_init_state.store(kReady, std::memory_order_release);
    } else {
        // Another thread is identifying the host; the work is a few header
        // reads and at most one probe, so waiting out its time slice suffices.
        while (g_init_state.load(std::memory_order_acquire) != kReady) {
            platform::yield_thread();
        }
    }
    return g_host_build;
}

}  // namespace hostmem
