/*
 * Tells whether an address range belongs to the host's main image, and opens memory for one access
 * through a guard that restores its protection.
 */
#include "protect.h"

#include "platform.h"

namespace hostmem {
namespace {
constexpr std::uint32_t kPageExecuteReadWrite = 0x40;  // PAGE_EXECUTE_READWRITE
}  // namespace

bool in_host_image(HostAddress address, std::size_t size) {
    const std::uintptr_t image = platform::host_image_base();
    // Only the two end bytes are queried: for four bytes at 0x00748745, these are 0x00748745 and
    // 0x00748748.
    return lies_in_image(address, size,
                         [image](HostAddress byte) { return platform::image_holding(byte) == image; });
}

ScopedUnprotect::ScopedUnprotect(HostAddress address_, std::size_t size_)
    : address(address_), size(size_), previous_protection(0), opened(false) {
    opened = platform::change_protection(address, size, kPageExecuteReadWrite, previous_protection);
}

ScopedUnprotect::~ScopedUnprotect() {
    if (opened) {
        std::uint32_t replaced = 0;  // the protection the restore replaces; not needed
        platform::change_protection(address, size, previous_protection, replaced);
    }
}

}  // namespace hostmem
