#pragma once

// What of this process's memory may be read, as the platform has mapped it:
// the check reads a mapping of a file only where this says so.

#include <cstddef>
#include <cstdint>

namespace check {

// True when the `size` bytes at `address` are all mapped readable.
bool mapped_readable(std::uintptr_t address, std::size_t size);

}  // namespace check
