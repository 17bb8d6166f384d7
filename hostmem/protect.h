#pragma once

// Reads and writes of host memory, each made with exactly the accessed bytes
// opened to PAGE_EXECUTE_READWRITE for the duration of the access.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "host_image.h"

namespace hostmem {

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

// True when every byte of [address, address + size) lies in the host's main
// executable image as the platform has mapped it. Only there can a fixed
// host address mean what the plugin takes it for: in a program that is not
// the game, the same address may hold a thread's stack, a heap, another
// module's code or a view of a file, none of which is the plugin's to touch.
bool in_host_image(HostAddress address, std::size_t size);

// Stores `value` at `address` in one instruction. An x86 store of up to four
// bytes is atomic when it lies within one cache line, aligned or not, so a
// host thread reading the bytes meanwhile sees the old value or the new one,
// never a mix. A copy would leave the number of stores to the optimiser.
template <typename T>
void store_whole(HostAddress address, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4, "one x86 store holds at most 4 bytes");
    using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                    std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint32_t>>;
    Bits bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The register operand gives the store its width.
    asm volatile("mov %1, %0" : "=m"(*reinterpret_cast<Bits*>(address)) : "q"(bits) : "memory");
}

// Stores `value` at `address`, unaligned and in the host's little-endian byte
// order, when those bytes lie in the host's own image; anywhere else nothing
// is opened and nothing is stored. A range that cannot be opened is left
// untouched rather than written blind, so a locked site never faults the host.
template <typename T>
void write_host(HostAddress address, T value) {
    if (!in_host_image(address, sizeof(T))) {
        return;
    }
    const ScopedUnprotect guard(address, sizeof(T));
    if (guard.opened) {
        store_whole(address, value);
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
