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

void yield_thread() {
    SwitchToThread();
}

}  // namespace hostmem::platform
