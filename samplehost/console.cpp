/*
 * Prints text, hex numbers, byte runs and protection names to the standard output handle, all
 * through one WriteFile helper that ignores failures.
 */
#include "console.h"

#include <windows.h>

namespace console {
namespace {

struct ProtectionName {
    std::uint32_t protection;
    const char* name;
};

constexpr ProtectionName kProtectionNames[] = {
    {PAGE_NOACCESS, "PAGE_NOACCESS"},
    {PAGE_READONLY, "PAGE_READONLY"},
    {PAGE_READWRITE, "PAGE_READWRITE"},
    {PAGE_WRITECOPY, "PAGE_WRITECOPY"},
    {PAGE_EXECUTE, "PAGE_EXECUTE"},
    {PAGE_EXECUTE_READ, "PAGE_EXECUTE_READ"},
    {PAGE_EXECUTE_READWRITE, "PAGE_EXECUTE_READWRITE"},
    {PAGE_EXECUTE_WRITECOPY, "PAGE_EXECUTE_WRITECOPY"},
};

void write_chars(const char* text, DWORD length) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, nullptr);
}

}  // namespace

void write(const char* text) {
    write_chars(text, static_cast<DWORD>(lstrlenA(text)));
}

void write_hex(std::uint32_t value, int digits) {
    char text[8];
    // Fills from the right, lowest nibble first: 0x30 with two digits puts '0' at index 1, then
    // '3' at index 0. Leading zeros stay, higher nibbles are dropped, and digits must not exceed
    // the 8 characters of text.
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    }
    write_chars(text, static_cast<DWORD>(digits));
}

void write_bytes(const unsigned char* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        if (i != 0) {
            write(" ");
        }
        write_hex(bytes[i], 2);
    }
}

void write_protection(std::uint32_t protection) {
    for (const ProtectionName& entry : kProtectionNames) {
        // The whole value must match, so a protection with a modifier bit falls through to hex:
        // PAGE_READWRITE with PAGE_GUARD prints as 0x00000104.
        if (entry.protection == protection) {
            write(entry.name);
            return;
        }
    }
    write("0x");
    write_hex(protection, 8);
}

}  // namespace console
