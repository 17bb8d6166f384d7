/*
 * Looks the host's entry key up in the table of known builds and keeps the answer in one static
 * record, filled once and only read afterwards.
 */
#include "host_build.h"

#include <atomic>
#include <cstdint>

#include "once.h"
#include "platform.h"
#include "protect.h"

namespace hostmem {
namespace {

constexpr const char* kPluginName = "Vasperine.asi";

// Zero-initialised, so it needs no constructor to run before DllMain.
HostBuild g_host_build{};
std::atomic<int> g_host_build_once{kOnceNotStarted};

}  // namespace

bool identify_host_build(HostBuild& build) {
    const KnownBuild* row = find_known_build(entry_key(platform::host_image_base()));
    if (row == nullptr) {
        return false;
    }
    record_known_build(build, *row,
                       [](HostAddress probe_site) { return read_host<std::uint8_t>(probe_site); });
    return true;
}

const HostBuild& host_build() {
    run_once(g_host_build_once, [] {
        g_host_build.plugin_name = kPluginName;
        // The result is dropped on purpose: for an unknown host the record keeps its zeros beside
        // the plugin name.
        identify_host_build(g_host_build);
    });
    return g_host_build;
}

}  // namespace hostmem
