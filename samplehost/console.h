#pragma once

// Plain text to standard output, without the C runtime's formatted I/O,
// which would make a host's code too large for its site area.

#include <cstdint>

namespace console {

void write(const char* text);
void write_hex(std::uint32_t value, int digits);
void write_bytes(const unsigned char* bytes, int count);  // "14 30 B4 00"
void write_protection(std::uint32_t protection);          // "PAGE_EXECUTE_READ"

}  // namespace console
