#pragma once

// What the plugin reads of a host's main image and where it may touch it.
// The plugin applies these rules to the image it is loaded into; the check
// program applies the same rules to a program file mapped for reading, so
// that both reach the same answer.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hostmem {

// An absolute virtual address in the host process.
using HostAddress = std::uintptr_t;
static_assert(sizeof(HostAddress) == 4, "the host is a 32-bit process");

// The base that the plugin's fixed host addresses assume. Entry keys are
// entry points as they would be with the image at this base.
inline constexpr std::uint32_t kPreferredImageBase = 0x00400000;

// Offsets in a PE image: the DOS header's e_lfanew, and AddressOfEntryPoint
// in the NT headers of a 32-bit image.
inline constexpr std::uintptr_t kOffsetOfLfanew = 0x3C;
inline constexpr std::uintptr_t kOffsetOfAddressOfEntryPoint = 0x28;

// A mapped image's own header is always readable, so it is read directly.
template <typename T>
T load_header_field(std::uintptr_t address) {
    T value;
    std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof(T));
    return value;
}

// The entry key of the image mapped at `image_base`: its relative entry
// point placed at the preferred base, so that an image mapped anywhere else
// gives the key it would have at home.
inline std::uint32_t entry_key(std::uintptr_t image_base) {
    const auto e_lfanew = load_header_field<std::int32_t>(image_base + kOffsetOfLfanew);
    const auto entry_point = load_header_field<std::uint32_t>(
        image_base + static_cast<std::uintptr_t>(e_lfanew) + kOffsetOfAddressOfEntryPoint);
    return entry_point + kPreferredImageBase;
}

// True when every byte of [address, address + size) lies in an image, as
// `held_by_image(byte_address)` tells for a single byte. An image is one
// span of addresses, so a range whose first and last bytes lie in it lies
// in it throughout. An empty range, or one that wraps past the top of
// memory, lies nowhere.
template <typename HeldByImage>
bool lies_in_image(HostAddress address, std::size_t size, HeldByImage&& held_by_image) {
    const HostAddress last = address + size - 1;
    if (size == 0 || last < address) {
        return false;
    }
    return held_by_image(address) && held_by_image(last);
}

}  // namespace hostmem
