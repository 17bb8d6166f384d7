#pragma once

// What of this process's memory may be read, as the platform has mapped it:
// the check reads a mapping of a file only where this says so.

#include <cstddef>
#include <cstdint>

namespace check {

// True when the `size` bytes at `address` are all mapped readable, in one
// mapping: the one that holds `within` when given, else the one that holds
// `address`. Memory of another mapping that happens to follow is no part
// of a file's.
bool mapped_readable(std::uintptr_t address, std::size_t size, const void* within = nullptr);

}  // namespace check
