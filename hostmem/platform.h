#pragma once

// The few operating-system services the host-memory facility needs, behind
// plain functions so that the rest of the facility stays free of <windows.h>.
// The plugin links platform_win32.cpp; the tests link a recording twin.

#include <cstddef>
#include <cstdint>

namespace hostmem::platform {

// Sets the protection of every page touched by [address, address + size) and
// reports the protection that was in force before. False when the platform
// refused, in which case `previous` is left alone.
bool change_protection(std::uintptr_t address, std::size_t size, std::uint32_t new_protection,
                       std::uint32_t& previous);

// The load address of the process's main executable image.
std::uintptr_t host_image_base();

// The load address of the executable image whose mapping holds `address`,
// as the platform's memory query reports it; 0 when `address` lies in no
// mapped image (a stack, a heap, a private block, a file view, a gap).
std::uintptr_t image_holding(std::uintptr_t address);

// Gives the rest of this thread's time slice to another ready thread.
void yield_thread();

}  // namespace hostmem::platform
