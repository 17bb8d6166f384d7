#pragma once

// A main-image header whose entry point the test chooses, laid out with the
// platform's own PE structures, with its NT headers where the test puts
// them: mingw puts them at 0x80, other linkers anywhere from 0x40 to a few
// hundred bytes in, behind a larger DOS stub.
//
// Every other 4-byte step of the header (the DOS header's unused fields and
// the stub) holds a decoy: the relative entry point of a known build that
// is not the one posed as. A header offset read wrong, or an entry point
// read from the wrong place, then lands on a known build instead of on
// zeros, and the host is misidentified rather than quietly unknown.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

struct FakeImage {
    explicit FakeImage(std::uint32_t entry_key, std::uint32_t preferred_base = 0x00400000,
                       LONG nt_headers_offset = kNtHeadersOffset) {
        std::memset(bytes, 0, sizeof bytes);
        const std::uint32_t decoy = (entry_key != kDecoyKey ? kDecoyKey : kOtherDecoyKey) - 0x00400000;
        for (std::size_t at = 0; at + 4 <= sizeof bytes; at += 4) {
            std::memcpy(bytes + at, &decoy, sizeof decoy);
        }
        const auto nt_at = static_cast<std::size_t>(nt_headers_offset);
        std::memset(bytes + nt_at, 0, sizeof(IMAGE_NT_HEADERS32));
        auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(bytes);
        dos->e_magic = IMAGE_DOS_SIGNATURE;
        dos->e_lfanew = nt_headers_offset;
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(bytes + nt_at);
        nt->Signature = IMAGE_NT_SIGNATURE;
        nt->OptionalHeader.ImageBase = preferred_base;
        nt->OptionalHeader.AddressOfEntryPoint = entry_key - 0x00400000;
    }

    std::uintptr_t base() const { return reinterpret_cast<std::uintptr_t>(bytes); }

    static constexpr LONG kNtHeadersOffset = 0x80;
    // Known builds' keys, one of which the decoy holds.
    static constexpr std::uint32_t kDecoyKey = 0x00D0AF06;
    static constexpr std::uint32_t kOtherDecoyKey = 0x005C1E70;
    // Room for NT headers up to 0x300 in.
    alignas(16) unsigned char bytes[0x300 + sizeof(IMAGE_NT_HEADERS32)];
};
