#include "bench/filler_dll.h"

#include <windows.h>

#include <cstring>

namespace bench {
namespace {

constexpr DWORD kFileAlignment = 0x200;
constexpr DWORD kSectionAlignment = 0x1000;
// One file alignment unit holds all headers: they end at 0x40 + 0x120 = 0x160, and the zeroed
// bytes up to 0x200 are padding.
constexpr DWORD kHeadersSize = kFileAlignment;
constexpr LONG kNtHeadersOffset = 0x40;

// The headers as a linker lays them out: NT headers, then the one section's
// header right after them.
struct NtHeaders {
    IMAGE_NT_HEADERS32 nt;
    IMAGE_SECTION_HEADER section;
};
static_assert(kNtHeadersOffset + sizeof(NtHeaders) <= kHeadersSize, "the headers fit their file space");

// Rounds up to the next multiple by integer division; an exact multiple stays as it is. With
// 0x1000, 0x3FFE00 becomes 0x400000.
DWORD align_up(DWORD value, DWORD alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

void write_headers(std::uint8_t* file, std::size_t file_size) {
    IMAGE_DOS_HEADER dos{};
    dos.e_magic = IMAGE_DOS_SIGNATURE;
    dos.e_lfanew = kNtHeadersOffset;
    std::memcpy(file, &dos, sizeof dos);

    const DWORD data_size = static_cast<DWORD>(file_size) - kHeadersSize;
    NtHeaders headers{};
    headers.nt.Signature = IMAGE_NT_SIGNATURE;
    IMAGE_FILE_HEADER& image = headers.nt.FileHeader;
    image.Machine = IMAGE_FILE_MACHINE_I386;
    image.NumberOfSections = 1;
    image.SizeOfOptionalHeader = sizeof(IMAGE_OPTIONAL_HEADER32);
    image.Characteristics = IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_32BIT_MACHINE | IMAGE_FILE_DLL;
    IMAGE_OPTIONAL_HEADER32& optional = headers.nt.OptionalHeader;
    optional.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
    optional.SizeOfInitializedData = data_size;
    optional.BaseOfCode = kSectionAlignment;
    optional.BaseOfData = kSectionAlignment;
    optional.ImageBase = 0x10000000;
    optional.SectionAlignment = kSectionAlignment;
    optional.FileAlignment = kFileAlignment;
    optional.MajorOperatingSystemVersion = 6;
    optional.MinorOperatingSystemVersion = 1;
    optional.MajorSubsystemVersion = 6;
    optional.MinorSubsystemVersion = 1;
    optional.SizeOfImage = kSectionAlignment + align_up(data_size, kSectionAlignment);
    optional.SizeOfHeaders = kHeadersSize;
    optional.Subsystem = IMAGE_SUBSYSTEM_WINDOWS_GUI;
    optional.DllCharacteristics = IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE | IMAGE_DLLCHARACTERISTICS_NX_COMPAT;
    optional.SizeOfStackReserve = 0x100000;
    optional.SizeOfStackCommit = 0x1000;
    optional.SizeOfHeapReserve = 0x100000;
    optional.SizeOfHeapCommit = 0x1000;
    optional.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    IMAGE_SECTION_HEADER& section = headers.section;
    std::memcpy(section.Name, ".rdata", 6);
    section.Misc.VirtualSize = data_size;
    section.VirtualAddress = kSectionAlignment;
    section.SizeOfRawData = data_size;
    section.PointerToRawData = kHeadersSize;
    section.Characteristics = IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ;
    std::memcpy(file + kNtHeadersOffset, &headers, sizeof headers);
}

// xorshift32: cheap, and the same bytes from the same seed on every run.
void write_filler(std::uint8_t* begin, std::size_t size, std::uint32_t seed) {
    // A zero state would stay zero through every shift and xor and fill the section with zeros, so
    // seed 0 is replaced by 1.
    std::uint32_t state = seed == 0 ? 1 : seed;
    for (std::size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        begin[i] = static_cast<std::uint8_t>(state >> 24);
    }
}

// Setting bit 0x20 folds an upper-case ASCII letter onto its lower-case form: 'S' is 0x53 and
// becomes 0x73. `lower` must itself be lower case.
bool is_letter(std::uint8_t byte, char lower) {
    return (byte | 0x20) == static_cast<std::uint8_t>(lower);
}

// Turns each ".asi" that the filler formed by chance, in any case and in
// single bytes or UTF-16LE, into ".asj".
void break_chance_loader_texts(std::uint8_t* begin, std::size_t size) {
    constexpr std::size_t kNarrowLength = 4;  // '.', 'a', 's', 'i'
    constexpr std::size_t kWideLength = 7;    // '.', 0, 'a', 0, 's', 0, 'i'
    // The bound adds to `i` instead of subtracting from `size`, so a range shorter than four bytes
    // ends the loop at once.
    for (std::size_t i = 0; i + kNarrowLength <= size; ++i) {
        const std::uint8_t* at = begin + i;
        if (at[0] != '.') {
            continue;
        }
        if (is_letter(at[1], 'a') && is_letter(at[2], 's') && is_letter(at[3], 'i')) {
            begin[i + 3] = 'j';
        }
        // The length test comes first, so that near the end the bytes past the narrow form are not
        // read. The replacement 'j' is no part of the pattern, so it cannot complete another
        // match.
        if (i + kWideLength <= size && at[1] == 0 && is_letter(at[2], 'a') && at[3] == 0 &&
            is_letter(at[4], 's') && at[5] == 0 && is_letter(at[6], 'i')) {
            begin[i + 6] = 'j';
        }
    }
}

// A loader's text as a loader holds it: the pattern it searches its folder
// with, a few kilobytes before the end of its file.
constexpr char kLoaderPattern[] = "*.asi";
constexpr std::size_t kLoaderTextFromEnd = 4096;

void write_loader_text(std::vector<std::uint8_t>& file, LoaderText text) {
    std::uint8_t* at = file.data() + file.size() - kLoaderTextFromEnd;
    // The loop covers the array's terminator as well, so the text ends in a zero: 6 bytes narrow,
    // 12 bytes wide.
    for (const char c : kLoaderPattern) {
        *at++ = static_cast<std::uint8_t>(c);
        if (text == LoaderText::wide) {
            *at++ = 0;
        }
    }
}

}  // namespace

std::vector<std::uint8_t> filler_dll(std::size_t size, std::uint32_t seed, LoaderText text) {
    std::vector<std::uint8_t> file(size, 0);
    write_headers(file.data(), size);
    write_filler(file.data() + kHeadersSize, size - kHeadersSize, seed);
    break_chance_loader_texts(file.data() + kHeadersSize, size - kHeadersSize);
    if (text != LoaderText::none) {
        write_loader_text(file, text);
    }
    return file;
}

void write_filler_dll_headers(std::uint8_t* start, std::size_t file_size) {
    write_headers(start, file_size);
}

}  // namespace bench
