/*
 * Carries out the facility's memory and thread services with direct Win32 calls, turning failures
 * into false or 0.
 */
#include "platform.h"

#include <windows.h>

namespace hostmem::platform {

bool change_protection(std::uintptr_t address, std::size_t size, std::uint32_t new_protection,
                       std::uint32_t& previous) {
    DWORD old = 0;
    if (VirtualProtect(reinterpret_cast<void*>(address), size, new_protection, &old) == 0) {
        return false;
    }
    previous = old;
    return true;
}

std::uintptr_t host_image_base() {
    return reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
}

std::uintptr_t image_holding(std::uintptr_t address) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) == 0 ||
        region.State != MEM_COMMIT || region.Type != MEM_IMAGE) {
        return 0;
    }
    // AllocationBase is the start of the whole mapping, while BaseAddress would be the start of a
    // run of like pages; only the former can equal host_image_base().
    return reinterpret_cast<std::uintptr_t>(region.AllocationBase);
}

void yield_thread() {
    SwitchToThread();
}

}  // namespace hostmem::platform
