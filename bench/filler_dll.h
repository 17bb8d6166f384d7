#pragma once

// The bytes of one DLL of the benchmark's game folder: a small valid
// 32-bit PE DLL header, then one data section of pseudo-random filler, and
// in a loader's file a loader's text near the end.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// What a DLL carries besides its filler.
enum class LoaderText {
    none,
    narrow,  // "*.asi" in single bytes
    wide,    // the same in UTF-16LE
};

// `size` is a multiple of 512 and at least 1024. The filler comes from
// `seed` alone, so that every run searches the same bytes. It holds every
// byte value, '.' among them once in about 256 bytes, but never the text
// ".asi" in any case, narrow or wide: only `text` makes a loader.
std::vector<std::uint8_t> filler_dll(std::size_t size, std::uint32_t seed, LoaderText text);

// Writes over the headers at `start` those of such a DLL of `file_size`
// bytes, for a file too large to be made in memory whole: one written
// block by block, its data section the filler of a smaller one again and
// again.
void write_filler_dll_headers(std::uint8_t* start, std::size_t file_size);

}  // namespace bench
