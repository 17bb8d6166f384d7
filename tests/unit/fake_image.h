#pragma once

// A main-image header whose entry point the test chooses, laid out with the
// platform's own PE structures.

#include <windows.h>

#include <cstdint>
#include <cstring>

struct FakeImage {
    explicit FakeImage(std::uint32_t entry_key, std::uint32_t preferred_base = 0x00400000) {
        std::memset(bytes, 0, sizeof bytes);
        auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(bytes);
        dos->e_magic = IMAGE_DOS_SIGNATURE;
        dos->e_lfanew = kNtHeadersOffset;
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(bytes + kNtHeadersOffset);
        nt->Signature = IMAGE_NT_SIGNATURE;
        nt->OptionalHeader.ImageBase = preferred_base;
        nt->OptionalHeader.AddressOfEntryPoint = entry_key - 0x00400000;
    }

    std::uintptr_t base() const { return reinterpret_cast<std::uintptr_t>(bytes); }

    static constexpr LONG kNtHeadersOffset = 0x80;
    alignas(16) unsigned char bytes[0x200];
};
