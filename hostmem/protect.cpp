#include "protect.h"

#include "platform.h"

namespace hostmem {
namespace {
constexpr std::uint32_t kPageExecuteReadWrite = 0x40;  // PAGE_EXECUTE_READWRITE
}  // namespace

bool in_host_image(HostAddress address, std::size_t size) {
    const HostAddress last = address + size - 1;
    if (size == 0 || last < address) {
        return false;
    }
    // An image is one mapping, so a range that starts and ends in it lies in
    // it throughout.
    const std::uintptr_t image = platform::host_image_base();
    return platform::image_holding(address) == image && platform::image_holding(last) == image;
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
