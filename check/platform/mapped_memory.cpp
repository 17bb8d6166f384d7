/*
 * Walks the memory regions that cover a range and stops at the first one that can't be read.
 */
#include "check/platform/mapped_memory.h"

#include <windows.h>

namespace check {
namespace {

bool is_readable(const MEMORY_BASIC_INFORMATION& region) {
    constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    // Touching a guard page raises an exception even when its protection allows reading.
    return region.State == MEM_COMMIT && (region.Protect & kReadable) != 0 &&
           (region.Protect & PAGE_GUARD) == 0;
}

}  // namespace

bool mapped_readable(std::uintptr_t address, std::size_t size) {
    const std::uintptr_t end = address + size;
    // A range that wraps past the top of the address space is refused; an empty one passes without
    // a query.
    if (end < address) {
        return false;
    }
    for (std::uintptr_t at = address; at < end;) {
        MEMORY_BASIC_INFORMATION region;
        if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) == 0 ||
            !is_readable(region)) {
            return false;
        }
        // From 0x11800 in a region of 0x2000 bytes at 0x10000, the next query is at 0x12000.
        at = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    }
    return true;
}

}  // namespace check
