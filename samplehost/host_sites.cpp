#include "host_sites.h"

#include <windows.h>

namespace host_sites {
namespace {

// Enough zero-filled image memory after the host's small code and data to
// reach past the patch site; the loader maps it as part of the image. The
// patch site's page lies deep inside it, but the probe site's page also
// holds the host's other variables, so only the patch site's protection is
// ever changed by a host.
constexpr std::size_t kSiteAreaSize = 0x450000;
unsigned char g_site_area[kSiteAreaSize];

}  // namespace

bool owned_by_image() {
    const auto begin = reinterpret_cast<std::uintptr_t>(g_site_area);
    const std::uintptr_t end = begin + kSiteAreaSize;
    return begin <= kProbeSite && kPatchSite + kPatchWidth <= end;
}

bool protect(std::uintptr_t address, std::size_t size, std::uint32_t protection) {
    DWORD previous = 0;
    return VirtualProtect(reinterpret_cast<void*>(address), size, protection, &previous) != 0;
}

std::uint32_t protection_of(std::uintptr_t address) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) == 0) {
        return 0;
    }
    return info.Protect;
}

bool protect_patch_site_as_code() {
    return protect(kPatchSite, kPatchWidth, kCodeProtection);
}

}  // namespace host_sites
