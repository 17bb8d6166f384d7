#pragma once

// Reads and writes of host memory, each made with exactly the accessed bytes
// opened to PAGE_EXECUTE_READWRITE for the duration of the access.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace hostmem {

// An absolute virtual address in the host process.
using HostAddress = std::uintptr_t;
static_assert(sizeof(HostAddress) == 4, "the host is a 32-bit process");

// Opens [address, address + size) for reading, writing and execution for the
// guard's lifetime and puts the previous protection back when it ends. When
// opening fails, `opened` is false and nothing is restored.
struct ScopedUnprotect {
    ScopedUnprotect(HostAddress address, std::size_t size);
    ~ScopedUnprotect();
    ScopedUnprotect(const ScopedUnprotect&) = delete;
    ScopedUnprotect& operator=(const ScopedUnprotect&) = delete;

    HostAddress address;
    std::size_t size;
    std::uint32_t previous_protection;
    bool opened;
};

// Stores `value` at `address`, unaligned and in the host's little-endian byte
// order. A range that cannot be opened is left untouched rather than written
// blind, so a missing or locked site never faults the host.
template <typename T>
void write_host(HostAddress address, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const ScopedUnprotect guard(address, sizeof(T));
    if (guard.opened) {
        std::memcpy(reinterpret_cast<void*>(address), &value, sizeof(T));
    }
}

// Loads a T from `address`, unaligned. Gives a zero T when the range cannot
// be opened.
template <typename T>
T read_host(HostAddress address) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value{};
    const ScopedUnprotect guard(address, sizeof(T));
    if (guard.opened) {
        std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof(T));
    }
    return value;
}

}  // namespace hostmem
