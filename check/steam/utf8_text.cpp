/*
 * Decodes UTF-8 one sequence at a time: the lead byte gives the length and first bits, the
 * following bytes add six bits each, and the result is checked before it is written as one or two
 * UTF-16 units.
 */
#include "check/steam/utf8_text.h"

#include <cstdint>

namespace check {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// The length and first bits of a sequence by its lead byte; 0 for a byte
// that leads none.
struct Lead {
    std::size_t length;
    std::uint32_t bits;
    std::uint32_t lowest;  // the least code point of that length
};

Lead lead_of(unsigned char byte) {
    if (byte < 0x80) {
        return {1, byte, 0};
    }
    if ((byte & 0xE0) == 0xC0) {
        return {2, byte & 0x1Fu, 0x80};
    }
    if ((byte & 0xF0) == 0xE0) {
        return {3, byte & 0x0Fu, 0x800};
    }
    if ((byte & 0xF8) == 0xF0) {
        return {4, byte & 0x07u, 0x10000};
    }
    return {0, 0, 0};
}

}  // namespace

std::wstring wide_from_utf8(std::string_view bytes) {
    std::wstring text;
    // No input needs more units than it has bytes: four bytes give at most two units, or one for
    // each bad byte.
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Lead lead = lead_of(static_cast<unsigned char>(bytes[at]));
        std::uint32_t point = lead.bits;
        bool whole = lead.length != 0 && at + lead.length <= bytes.size();
        for (std::size_t i = 1; whole && i < lead.length; ++i) {
            const unsigned char next = static_cast<unsigned char>(bytes[at + i]);
            whole = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3Fu);
        }
        // The bytes C0 AF decode to 0x2F, below the 0x80 that two bytes must reach, so they are
        // refused as overlong.
        if (!whole || point < lead.lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            text += kReplacement;
            // Only one byte is passed, so a valid character right after a broken sequence is still
            // read.
            ++at;
            continue;
        }
        if (point >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which becomes D83D DE00.
            point -= 0x10000;
            text += static_cast<wchar_t>(0xD800 + (point >> 10));
            text += static_cast<wchar_t>(0xDC00 + (point & 0x3FF));
        } else {
            text += static_cast<wchar_t>(point);
        }
        at += lead.length;
    }
    return text;
}

}  // namespace check
