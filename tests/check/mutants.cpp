/*
 * Builds one damaged program file in memory from a seed and a number. make draws a layout from
 * kShapes, sometimes alters it, has test_program write it out as bytes, applies one to three
 * weighted mutations and sometimes cuts the result short, keeping a text of each step. The draws
 * come from one Random handed through the calls, so adding, removing or reordering a draw or a
 * table row changes which file a given pair of numbers makes. Mutations that work on header fields
 * find them through the header values in the bytes at that moment, so an earlier mutation can send
 * a later one elsewhere or outside the file.
 */
#include "mutants.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <random>

#include "tests/check/test_program.h"

namespace mutants {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test_program::at_base;
using test_program::Layout;
using test_program::with_probe_byte;

// The standard fixes this engine's sequence, and only its raw output is
// used, so that a seed makes the same files with any library.
using Random = std::mt19937;

// Takes the plain remainder because the standard leaves the algorithm of its distributions to each
// library. The result is 0 to bound - 1, with a negligible lean to low values at small bounds. A
// bound of 0 would divide by zero, so callers keep it at 1 or more.
std::uint32_t below(Random& random, std::size_t bound) {
    return static_cast<std::uint32_t>(random() % bound);
}

// Uses up one draw whatever the answer. An n of 1 is true at every call, and 0 is not allowed.
bool one_in(Random& random, std::uint32_t n) {
    return below(random, n) == 0;
}

// The list must not be empty. The value is returned by copy because the list's array lasts only
// until the end of the calling expression. Values of mixed types need T named in the call.
template <typename T>
T pick(Random& random, std::initializer_list<T> values) {
    return values.begin()[below(random, values.size())];
}

// Chooses a row with a chance of its weight over the sum of the weights, which must not be 0. With
// the kMutations weights 40, 8, 8, 5 and 6 the sum is 67; a draw of 45 is not below 40, becomes 5,
// is below 8 and picks the second row.
template <typename Row, std::size_t N>
const Row& weighted(Random& random, const Row (&rows)[N]) {
    std::uint32_t total = 0;
    for (const Row& row : rows) {
        total += row.weight;
    }
    std::uint32_t drawn = below(random, total);
    for (const Row& row : rows) {
        if (drawn < row.weight) {
            return row;
        }
        drawn -= row.weight;
    }
    // The draw is below the sum of the same weights, so the loop has returned by now; this gives
    // the function a value on its last path.
    return rows[0];
}

// The longest result, 0x and eight digits, takes 11 characters with its terminator. Signed values
// are cast by the caller, so -4 reads as 0xFFFFFFFC.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// Reads and writes of the file's fields, wherever mutations have left
// them: offsets outside the file read as zero and are not written.
bool inside(const Bytes& file, std::int64_t offset, std::size_t size) {
    // The sign test must come first: cast to unsigned, an offset of -4 plus a size of 4 would wrap
    // to 0 and pass as inside.
    return offset >= 0 && static_cast<std::uint64_t>(offset) + size <= file.size();
}

// A value that runs even one byte past the end reads as zero in full, so a caller cannot tell it
// from a stored zero. Copying with memcpy allows for offsets that mutations have left unaligned.
template <typename T>
T get(const Bytes& file, std::int64_t offset) {
    T value{};
    if (inside(file, offset, sizeof value)) {
        std::memcpy(&value, file.data() + static_cast<std::size_t>(offset), sizeof value);
    }
    return value;
}

// Writes the whole value or nothing, and returns false for nothing. The argument's type sets how
// many bytes are written, so a two-byte field needs a WORD; a wider type would overwrite the field
// after it.
template <typename T>
bool put(Bytes& file, std::int64_t offset, T value) {
    if (!inside(file, offset, sizeof value)) {
        return false;
    }
    std::memcpy(file.data() + static_cast<std::size_t>(offset), &value, sizeof value);
    return true;
}

// The layouts of the check tests, each as a report test makes it.

constexpr std::uint32_t kUnknownKey = 0x004014B0;

// The layout is a function so that each mutant gets a fresh one, which make can then alter without
// touching the table.
struct Shape {
    const char* name;
    Layout (*layout)();
};

// make draws from these rows with equal chance, by index. Rows that edit sections by position
// depend on the order in which owning_sites returns them.
const Shape kShapes[] = {
    {"unknown key", [] { return test_program::owning_sites(kUnknownKey); }},
    {"probing row, near jump at the probe site",
     [] { return with_probe_byte(test_program::owning_sites(0x00824570), 0xE9); }},
    {"probing row, another byte at the probe site",
     [] { return with_probe_byte(test_program::owning_sites(0x008245BC), 0xE8); }},
    {"revision row", [] { return test_program::owning_sites(0x00D0AF06); }},
    {"alt row", [] { return test_program::owning_sites(0x005C6FD0); }},
    {"site in .data", [] { return test_program::owning_sites(0x0082533C, ".data"); }},
    {"site in zero-filled .bss",
     [] {
         Layout layout = test_program::owning_sites(kUnknownKey, ".bss");
         layout.sections[1].raw_size = 0;
         return layout;
     }},
    {"site in no section",
     [] {
         Layout layout = test_program::owning_sites(kUnknownKey);
         layout.sections.pop_back();
         return layout;
     }},
    {"site beyond a small image",
     [] {
         Layout layout = test_program::owning_sites(0x005C1E70);
         layout.sections.pop_back();
         layout.size_of_image = 0x00010000;
         return layout;
     }},
    {"site below a higher base",
     [] { return at_base(test_program::owning_sites(0x008252FC), 0x00800000, 0x00350000); }},
    {"lower base whose image holds both sites",
     [] {
         Layout layout = test_program::owning_sites(0x00824570);
         // Counted from a base of 0x300000, the second range starts at 0x300000 + 0x448000 =
         // 0x748000, the address that RVA 0x348000 has at a base of 0x400000.
         layout.sections = {{".text", 0x1000, 0x107000, 0x1000}, {".text", 0x448000, 0x1000, 0x1000}};
         return with_probe_byte(at_base(layout, 0x00300000, 0x00450000), 0xE9);
     }},
    {"DLL",
     [] {
         Layout layout = test_program::owning_sites(0x00824570);
         layout.dll = true;
         return layout;
     }},
    {"64-bit",
     [] {
         Layout layout = test_program::owning_sites(0x00824570);
         layout.sixty_four_bit = true;
         return layout;
     }},
    {"ASLR",
     [] {
         Layout layout = test_program::owning_sites(kUnknownKey);
         layout.dynamic_base = true;
         return layout;
     }},
    {"six sections",
     [] {
         Layout layout = test_program::owning_sites(0x00667C40);
         // Each section starts where the one before it ends: .bss runs from 0xA000 for 0x33E000
         // bytes up to 0x348000, where .site begins. Its raw size of 0 keeps that long stretch out
         // of the file.
         layout.sections = {{".text", 0x1000, 0x6000, 0x1000},   {".rdata", 0x7000, 0x1000, 0x200},
                            {".data", 0x8000, 0x2000, 0x200},    {".bss", 0x00A000, 0x33E000, 0},
                            {".site", 0x348000, 0x1000, 0x1000}, {".rsrc", 0x349000, 0x1000, 0x200}};
         return layout;
     }},
};

// Offsets the NT headers are placed at: linkers' DOS stubs of many sizes,
// and the last bytes of the first page, where the headers run past it.
std::int32_t drawn_e_lfanew(Random& random) {
    // The second form gives 0xF00 to 0xFFC in steps of four. At 0xFFC just the four-byte signature
    // fits in the first page, and the file header starts on the next.
    return one_in(random, 2) ? pick(random, {0x40, 0xC8, 0xE8, 0x100, 0x3F8, 0x800, 0xE00})
                             : static_cast<std::int32_t>(0xF00 + 4 * below(random, 0x40));
}

// Where the file's headers lie as its DOS header and file header now say.

enum class Header { dos, file, optional, section };

// The field is read as signed and then widened, so a value such as 0xFFFFFFC0 becomes -0x40 and
// inside refuses it, instead of turning into a large positive offset.
std::int64_t nt_offset(const Bytes& file) {
    return get<std::int32_t>(file, offsetof(IMAGE_DOS_HEADER, e_lfanew));
}

// Steps over the four-byte signature without looking at it, so the result is an offset even where
// no NT headers are.
std::int64_t file_header(const Bytes& file) {
    return nt_offset(file) + sizeof(DWORD);
}

std::uint32_t number_of_sections(const Bytes& file) {
    return get<WORD>(file, file_header(file) + offsetof(IMAGE_FILE_HEADER, NumberOfSections));
}

// The section table is found through SizeOfOptionalHeader, not the size of a struct, so changing
// that field moves the table. With e_lfanew 0x40 the file header is at 0x44 and the optional
// header at 0x58; a size of 0xE0 puts the table at 0x138 and section 2 at 0x188. The section index
// matters for Header::section alone and is not checked against the count.
std::int64_t header_offset(const Bytes& file, Header header, std::uint32_t section) {
    const std::int64_t optional = file_header(file) + sizeof(IMAGE_FILE_HEADER);
    switch (header) {
        case Header::dos:
            return 0;
        case Header::file:
            return file_header(file);
        case Header::optional:
            return optional;
        case Header::section:
            break;
    }
    return optional + get<WORD>(file, file_header(file) + offsetof(IMAGE_FILE_HEADER, SizeOfOptionalHeader)) +
           std::int64_t{section} * sizeof(IMAGE_SECTION_HEADER);
}

// A header field and the values worth giving it: edges of its range,
// values near the patch site and the first page's end, and flags to turn
// on or off one at a time. Random values and the current value's
// neighbours are drawn as well.
struct Field {
    const char* name;
    Header header;
    // Counted from the start of the header named above, not of the file. Optional header rows use
    // the 32-bit struct's offsets, whatever Magic says.
    std::size_t offset;
    // In bytes: 2 is handled as a WORD, and anything else as a DWORD.
    std::size_t width;
    std::uint32_t weight;
    // Must not be empty, as most draws index it. Its values are used unmasked, so each has to fit
    // the width.
    std::vector<std::uint32_t> values;
    // May be empty; one bit of the field, chosen at random, is then flipped instead.
    std::vector<std::uint32_t> flags;
};

// The weights add up to 77, so e_lfanew, at 8, is drawn about one time in ten. Values are often
// pairs around a limit: at e_lfanew 0xFE8 the signature and file header end exactly at 0x1000.
// Some fit together across rows: at a base of 0x400000, a SizeOfImage of 0x348745 ends the image
// just before address 0x748745 and 0x348746 just after it, and a VirtualSize of 0x745 at
// VirtualAddress 0x348000 stops at that same point.
const Field kFields[] = {
    {"e_lfanew",
     Header::dos,
     offsetof(IMAGE_DOS_HEADER, e_lfanew),
     4,
     8,
     {0, 2, 0x3C, 0x40, 0xF00, 0xF40, 0xF80, 0xFC0, 0xFE8, 0xFF8, 0xFFC, 0xFFE, 0x1000, 0x100000, 0x7FFFFFFF,
      0x80000000, 0xFFFF0000, 0xFFFFFFC0, 0xFFFFFFFC},
     {}},
    {"Machine",
     Header::file,
     offsetof(IMAGE_FILE_HEADER, Machine),
     2,
     2,
     {0, IMAGE_FILE_MACHINE_I386, IMAGE_FILE_MACHINE_AMD64, IMAGE_FILE_MACHINE_ARMNT, 0xAA64,
      IMAGE_FILE_MACHINE_IA64, 0x14D},
     {}},
    {"NumberOfSections",
     Header::file,
     offsetof(IMAGE_FILE_HEADER, NumberOfSections),
     2,
     5,
     {0, 1, 2, 3, 7, 16, 60, 96, 97, 0x100, 0x7FFF, 0xFFFF},
     {}},
    {"SizeOfOptionalHeader",
     Header::file,
     offsetof(IMAGE_FILE_HEADER, SizeOfOptionalHeader),
     2,
     5,
     {0, 1, 0x5F, 0x60, 0x61, 0xDF, 0xE1, 0xE2, 0xF0, 0xFF, 0x100, 0xE00, 0xF00, 0xFFFF},
     {}},
    {"Characteristics",
     Header::file,
     offsetof(IMAGE_FILE_HEADER, Characteristics),
     2,
     3,
     {0, 0xFFFF},
     {IMAGE_FILE_RELOCS_STRIPPED, IMAGE_FILE_EXECUTABLE_IMAGE, IMAGE_FILE_32BIT_MACHINE,
      IMAGE_FILE_LARGE_ADDRESS_AWARE, IMAGE_FILE_SYSTEM, IMAGE_FILE_DLL, IMAGE_FILE_UP_SYSTEM_ONLY}},
    {"Magic",
     Header::optional,
     offsetof(IMAGE_OPTIONAL_HEADER32, Magic),
     2,
     2,
     {0, IMAGE_NT_OPTIONAL_HDR32_MAGIC, IMAGE_NT_OPTIONAL_HDR64_MAGIC, IMAGE_ROM_OPTIONAL_HDR_MAGIC, 0x10C},
     {}},
    {"AddressOfEntryPoint",
     Header::optional,
     offsetof(IMAGE_OPTIONAL_HEADER32, AddressOfEntryPoint),
     4,
     3,
     {0, 0x1000, 0x424570, 0x4245B0, 0x8965AD, 0x7FFFFFFF, 0x80000000, 0xFFC00000, 0xFFFFFFFF},
     {}},
    {"ImageBase",
     Header::optional,
     offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase),
     4,
     5,
     {0, 0x10000, 0x300000, 0x400001, 0x400800, 0x740000, 0x748000, 0x748745, 0x7FFE0000, 0x80000000,
      0xFFBF0000, 0xFFFF0000, 0xFFFFF000, 0xFFFFFFFF},
     {}},
    {"SectionAlignment",
     Header::optional,
     offsetof(IMAGE_OPTIONAL_HEADER32, SectionAlignment),
     4,
     2,
     {0, 1, 0x200, 0x800, 0x1000, 0x2000, 0x10000, 0x80000000},
     {}},
    {"FileAlignment",
     Header::optional,
     offsetof(IMAGE_OPTIONAL_HEADER32, FileAlignment),
     4,
     2,
     {0, 1, 0x100, 0x200, 0x1000, 0x10000, 0x80000000},
     {}},
    {"SizeOfImage",
     Header::optional,
     offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfImage),
     4,
     5,
     {0, 1, 0x1000, 0x2000, 0x10000, 0x348000, 0x348745, 0x348746, 0x348748, 0x349000, 0x7FFFFFFF, 0x80000000,
      0xFFFFF000, 0xFFFFFFFF},
     {}},
    {"SizeOfHeaders",
     Header::optional,
     offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfHeaders),
     4,
     5,
     {0, 1, 0x40, 0x200, 0x3FF, 0x400, 0xFFF, 0x1000, 0x1001, 0x1200, 0x2000, 0x10000, 0x7FFFFFFF,
      0xFFFFFFFF},
     {}},
    {"DllCharacteristics",
     Header::optional,
     offsetof(IMAGE_OPTIONAL_HEADER32, DllCharacteristics),
     2,
     2,
     {0, 0xFFFF},
     {IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE, IMAGE_DLLCHARACTERISTICS_NX_COMPAT,
      IMAGE_DLLCHARACTERISTICS_FORCE_INTEGRITY, IMAGE_DLLCHARACTERISTICS_NO_SEH}},
    {"NumberOfRvaAndSizes",
     Header::optional,
     offsetof(IMAGE_OPTIONAL_HEADER32, NumberOfRvaAndSizes),
     4,
     1,
     {0, 1, 16, 17, 0xFFFFFFFF},
     {}},
    {"VirtualSize",
     Header::section,
     offsetof(IMAGE_SECTION_HEADER, Misc),
     4,
     5,
     {0, 1, 0x745, 0x1000, 0x1001, 0x348746, 0x7FFFFFFF, 0xFFFFFFFF},
     {}},
    {"VirtualAddress",
     Header::section,
     offsetof(IMAGE_SECTION_HEADER, VirtualAddress),
     4,
     6,
     {0, 1, 0x200, 0x800, 0x1000, 0x2000, 0x347000, 0x348000, 0x348745, 0x349000, 0x7FFFF000, 0xFFFFF000},
     {}},
    {"SizeOfRawData",
     Header::section,
     offsetof(IMAGE_SECTION_HEADER, SizeOfRawData),
     4,
     5,
     {0, 1, 0x100, 0x200, 0x1000, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF},
     {}},
    {"PointerToRawData",
     Header::section,
     offsetof(IMAGE_SECTION_HEADER, PointerToRawData),
     4,
     5,
     {0, 1, 0x3C, 0x200, 0x400, 0x1000, 0x100000, 0x7FFFFFFF, 0xFFFFFFFF},
     {}},
    // Without IMAGE_SCN_MEM_READ, or any access at all, the loader maps a
    // section's pages unreadable.
    {"Characteristics",
     Header::section,
     offsetof(IMAGE_SECTION_HEADER, Characteristics),
     4,
     6,
     {0, IMAGE_SCN_MEM_WRITE, IMAGE_SCN_MEM_EXECUTE, IMAGE_SCN_CNT_CODE,
      IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE, IMAGE_SCN_CNT_INITIALIZED_DATA,
      IMAGE_SCN_CNT_UNINITIALIZED_DATA | IMAGE_SCN_MEM_WRITE, IMAGE_SCN_MEM_READ, 0xFFFFFFFF},
     {IMAGE_SCN_MEM_READ, IMAGE_SCN_MEM_WRITE, IMAGE_SCN_MEM_EXECUTE, IMAGE_SCN_MEM_DISCARDABLE,
      IMAGE_SCN_MEM_SHARED, IMAGE_SCN_CNT_UNINITIALIZED_DATA}},
};

// One draw in eight each gives a random value, a neighbour of the current one, and a single
// changed flag or bit; the other five in eight come from the field's list.
std::uint32_t one_drawn_value(const Field& field, std::uint32_t current, Random& random) {
    // Keeps neighbours and random values within a two-byte field: 0 - 1 becomes 0xFFFF, the value
    // that will really be stored and reported.
    const std::uint32_t mask = field.width == 2 ? 0xFFFFU : 0xFFFFFFFFU;
    switch (below(random, 8)) {
        case 0:
            return static_cast<std::uint32_t>(random()) & mask;
        case 1:
            return (one_in(random, 2) ? current + 1 : current - 1) & mask;
        case 2:
            return field.flags.empty() ? current ^ (1U << below(random, field.width * 8))
                                       : current ^ field.flags[below(random, field.flags.size())];
        default:
            return field.values[below(random, field.values.size())];
    }
}

// A value other than the current one, so that a mutation changes the file,
// drawn a few times at most.
std::uint32_t drawn_value(const Field& field, std::uint32_t current, Random& random) {
    std::uint32_t value = one_drawn_value(field, current, random);
    // After eight redraws an equal value is accepted, and the report then shows the same number on
    // both sides of its arrow.
    for (int tries = 0; tries < 8 && value == current; ++tries) {
        value = one_drawn_value(field, current, random);
    }
    return value;
}

// Which section entry a section field mutation changes: one of those the
// file header counts, or the first when it counts none.
std::uint32_t drawn_section(const Bytes& file, Random& random) {
    // The upper limit of six keeps a mutated count such as 0xFFFF from sending nearly all picks
    // far past the end of the file.
    return below(random, std::clamp<std::uint32_t>(number_of_sections(file), 1, 6));
}

// Draws the field, then a section if the field belongs to one, and finds its offset from the
// headers as they stand. A field outside the file has a current value of 0, and the attempt is
// still reported, marked as not written.
std::string set_field(Bytes& file, Random& random) {
    const Field& field = weighted(random, kFields);
    std::string what = field.name;
    std::uint32_t section = 0;
    if (field.header == Header::section) {
        section = drawn_section(file, random);
        // The prefix also tells the two fields named Characteristics apart in the report.
        what = "section " + std::to_string(section) + " " + what;
    }
    const std::int64_t offset = header_offset(file, field.header, section) + std::int64_t{field.offset};
    const std::uint32_t current = field.width == 2 ? get<WORD>(file, offset) : get<DWORD>(file, offset);
    const std::uint32_t value = drawn_value(field, current, random);
    const bool written =
        field.width == 2 ? put(file, offset, static_cast<WORD>(value)) : put(file, offset, value);
    return what + " " + hex(current) + " -> " + hex(value) +
           (written ? "" : " (outside the file, not written)");
}

constexpr std::size_t kFileAlignment = 0x200;
constexpr std::size_t kPage = 0x1000;

// Works for any alignment but 0 and leaves aligned values as they are. For 0x1088 and 0x200 it
// gives (0x1088 + 0x1FF) / 0x200 = 9, times 0x200, or 0x1200. The sum is made in 64 bits, so it
// cannot wrap for 32-bit input.
std::uint32_t align_up(std::uint64_t value, std::uint64_t alignment) {
    return static_cast<std::uint32_t>((value + alignment - 1) / alignment * alignment);
}

// Moves the NT headers and the section table, as long as the headers now
// say they are, to `to`, and points e_lfanew there; the file grows when
// they run past its end. `cover` makes SizeOfHeaders reach their new end,
// so that the loader lays them out in the headers' pages.
std::string move_nt_headers_to(Bytes& file, std::uint32_t to, bool cover, Random& random) {
    const std::int64_t from = nt_offset(file);
    if (!inside(file, from, 1)) {
        return "NT headers not moved: e_lfanew " + hex(static_cast<std::uint32_t>(from)) +
               " is outside the file";
    }
    const std::size_t start = static_cast<std::size_t>(from);
    // Measured before anything is overwritten, since it reads the headers in place. It is the
    // signature, file header, said optional header and counted section entries: 0x18 + 0xE0 + 2 *
    // 0x28 = 0x148 for two sections.
    const std::uint64_t said =
        static_cast<std::uint64_t>(header_offset(file, Header::section, number_of_sections(file)) - from);
    // The copy stops at the end of the file, and at 0x3000 so that a huge section count does not
    // drag megabytes along.
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>({said, file.size() - start, 0x3000}));
    // A separate copy is needed because the old and new places can overlap, and the old one may be
    // cleared before the new one is written.
    const Bytes headers(file.begin() + static_cast<std::ptrdiff_t>(start),
                        file.begin() + static_cast<std::ptrdiff_t>(start + length));
    const bool cleared = one_in(random, 2);
    if (cleared) {
        std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(start), length, std::uint8_t{0});
    }
    // Grows the file when needed but does not shrink it. From here on the new place and the DOS
    // header are inside the file.
    file.resize(std::max<std::size_t>(file.size(), to + length));
    std::copy(headers.begin(), headers.end(), file.begin() + static_cast<std::ptrdiff_t>(to));
    // Comes after the clearing, which wipes the DOS header too when the old e_lfanew was 0. The
    // SizeOfHeaders step below needs it done, as header_offset follows e_lfanew to the new copy.
    put(file, offsetof(IMAGE_DOS_HEADER, e_lfanew), static_cast<std::int32_t>(to));
    std::string what = "NT headers moved from " + hex(static_cast<std::uint32_t>(from)) + " to " + hex(to) +
                       (cleared ? ", old place cleared" : ", old copy left");
    if (cover) {
        const std::uint32_t size = align_up(to + length, kFileAlignment);
        put(file, header_offset(file, Header::optional, 0) + offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfHeaders),
            size);
        what += ", SizeOfHeaders " + hex(size);
    }
    return what;
}

// Half of the draws go to the end of the first page, a quarter anywhere from 0x40 to 0xFFC, an
// eighth to unaligned offsets and an eighth to 0x1000 through 0x4FF8.
std::string move_nt_headers(Bytes& file, Random& random) {
    std::uint32_t to = 0;
    switch (below(random, 8)) {
        case 0:
        case 1:
            to = 0x40 + 4 * below(random, 0x3F0);  // anywhere in the first page
            break;
        case 2:
            to = 0xF00 + below(random, 0x100);  // the first page's end, unaligned
            break;
        case 3:
            to = 0x1000 + 8 * below(random, 0x800);  // into a section's bytes
            break;
        default:
            to = 0xF00 + 4 * below(random, 0x40);  // the first page's end
            break;
    }
    // One time in four SizeOfHeaders is left as it was, so the moved headers may lie beyond what
    // it covers.
    return move_nt_headers_to(file, to, !one_in(random, 4), random);
}

// NT headers in the last bytes of the first page, with the section that
// follows the headers in the image mapped without any access: the headers
// or the section table run into it.
std::string run_headers_into_unreadable_section(Bytes& file, Random& random) {
    // The move has to come first, so that the access bits go into the moved section table and not
    // the old one. If the move is refused, the write below is still tried at the place the headers
    // give.
    std::string what = move_nt_headers_to(file, 0xF00 + 4 * below(random, 0x40), true, random);
    // None of these values has a read, write or execute bit.
    const std::uint32_t access =
        pick<std::uint32_t>(random, {0, IMAGE_SCN_CNT_CODE, IMAGE_SCN_CNT_INITIALIZED_DATA,
                                     IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_DISCARDABLE});
    const bool written = put(file,
                             header_offset(file, Header::section, 0) +
                                 std::int64_t{offsetof(IMAGE_SECTION_HEADER, Characteristics)},
                             access);
    return what + "; section 0 Characteristics -> " + hex(access) +
           (written ? "" : " (outside the file, not written)");
}

// A section at RVA 0 hides the headers in the mapped view behind its own
// bytes; those often carry a DOS header of their own whose e_lfanew leads
// anywhere.
std::string lay_section_over_headers(Bytes& file, Random& random) {
    const std::uint32_t count = number_of_sections(file);
    if (count == 0) {
        return "no section to lay over the headers";
    }
    // Picks among the first four entries at most, for the same reason that drawn_section has a
    // limit.
    const std::uint32_t section = below(random, std::min<std::uint32_t>(count, 4));
    const std::int64_t entry = header_offset(file, Header::section, section);
    std::string what = "section " + std::to_string(section) + " laid over the headers (VirtualAddress 0)";
    if (!put(file, entry + std::int64_t{offsetof(IMAGE_SECTION_HEADER, VirtualAddress)}, DWORD{0})) {
        return what + " (outside the file, not written)";
    }
    const DWORD raw =
        get<DWORD>(file, entry + std::int64_t{offsetof(IMAGE_SECTION_HEADER, PointerToRawData)});
    const DWORD raw_size =
        get<DWORD>(file, entry + std::int64_t{offsetof(IMAGE_SECTION_HEADER, SizeOfRawData)});
    // The section keeps its own bytes if they are too few for a DOS header, if they lie outside
    // the file, or one time in four by chance. That chance is drawn only when the first two tests
    // pass, so the draws that follow depend on the file's contents.
    if (raw_size < sizeof(IMAGE_DOS_HEADER) || !inside(file, raw, sizeof(IMAGE_DOS_HEADER)) ||
        one_in(random, 4)) {
        return what;
    }
    // The test above makes each of the three limits at least the size of a DOS header, so the
    // e_lfanew written below falls within the copy.
    const std::size_t copied = std::min<std::size_t>({raw_size, 0x400, file.size() - raw});
    // memmove, because a PointerToRawData below 0x400 can make the two ranges overlap.
    std::memmove(file.data() + raw, file.data(), copied);
    const std::int32_t e_lfanew = one_in(random, 3)
                                      ? pick(random, {-4, -0x40, INT32_MIN, 0x7FFFFFF0, 0x100000, 0x10000})
                                      : drawn_e_lfanew(random);
    // Changes the copy and leaves the file's first DOS header alone, unless PointerToRawData is so
    // low that the two share bytes; at 0 they are the same header.
    put(file, std::int64_t{raw} + std::int64_t{offsetof(IMAGE_DOS_HEADER, e_lfanew)}, e_lfanew);
    return what + ", its bytes a copy of the headers with e_lfanew " +
           hex(static_cast<std::uint32_t>(e_lfanew));
}

// Makes one to eight changes, one after another. The same offset can come up twice, and the second
// change then starts from the first one's result.
std::string flip_bytes(Bytes& file, Random& random) {
    if (file.empty()) {
        return "no bytes to flip";
    }
    std::string what = "bytes changed at";
    for (std::uint32_t n = 1 + below(random, 8); n != 0; --n) {
        // Mostly in the headers, where a byte decides the most.
        const std::size_t at = one_in(random, 4) ? below(random, file.size())
                                                 : below(random, std::min<std::size_t>(file.size(), 0x400));
        const std::uint8_t was = file[at];
        // Flipping one bit is sure to change the byte; a random byte matches the old one in 1 of
        // 256 cases.
        file[at] = one_in(random, 2) ? static_cast<std::uint8_t>(was ^ (1U << below(random, 8)))
                                     : static_cast<std::uint8_t>(random());
        what += " " + hex(static_cast<std::uint32_t>(at)) + " (" + hex(was) + " -> " + hex(file[at]) + ")";
    }
    return what;
}

// Half of the cuts fall within the first 0x1200 bytes, where the headers usually are. The + 1
// makes both ends possible, so the file can end up empty or keep its full length, and it keeps the
// bound above 0 for an empty file.
std::string cut_short(Bytes& file, Random& random) {
    const std::size_t before = file.size();
    const std::size_t length = one_in(random, 2) ? below(random, std::min<std::size_t>(before, 0x1200) + 1)
                                                 : below(random, before + 1);
    file.resize(length);
    return "cut to " + hex(static_cast<std::uint32_t>(length)) + " of " +
           hex(static_cast<std::uint32_t>(before)) + " bytes";
}

// apply changes the file in place and returns a text of what it did, also when it found nothing it
// could change.
struct Mutation {
    std::uint32_t weight;
    std::string (*apply)(Bytes& file, Random& random);
};

// Single fields get 40 of the 67 parts, about three in five. cut_short is left out because make
// runs it last.
const Mutation kMutations[] = {
    {40, set_field},
    {8, move_nt_headers},
    {8, lay_section_over_headers},
    {5, run_headers_into_unreadable_section},
    {6, flip_bytes},
};

}  // namespace

// Number 0 uses the seed itself, and number 1 the seed xor 0x9E3779B9; larger products wrap at 32
// bits.
Mutant make(std::uint32_t seed, std::uint32_t number) {
    // Odd multiplication and xor are both one-to-one, so every number
    // seeds its own sequence.
    Random random(seed ^ (number * 0x9E3779B9U));
    const Shape& shape = kShapes[below(random, std::size(kShapes))];
    Layout layout = shape.layout();
    Mutant mutant;
    mutant.shape = shape.name;
    // This and the next two changes are made to the layout before file_bytes writes it, unlike the
    // mutations, which overwrite finished bytes.
    if (one_in(random, 3)) {
        layout.e_lfanew = drawn_e_lfanew(random);
        mutant.shape += ", e_lfanew " + hex(static_cast<std::uint32_t>(layout.e_lfanew));
    }
    if (one_in(random, 6)) {
        layout.dynamic_base = !layout.dynamic_base;
        mutant.shape += layout.dynamic_base ? ", ASLR" : ", no ASLR";
    }
    // Most files store only the first page of each section, which keeps
    // thousands of them small.
    if (!one_in(random, 4)) {
        for (test_program::Section& section : layout.sections) {
            // The smaller of the two is kept, so a section with no stored bytes stays at 0.
            section.raw_size = std::min<std::uint32_t>(section.raw_size, kPage);
        }
        mutant.shape += ", sections stored up to a page";
    }
    mutant.bytes = test_program::file_bytes(layout);
    // Each mutation works on the result of the one before, and the same kind can be drawn more
    // than once.
    for (std::uint32_t n = 1 + below(random, 3); n != 0; --n) {
        mutant.mutations.push_back(weighted(random, kMutations).apply(mutant.bytes, random));
    }
    // Cutting comes last, since a later move of the headers could make the file grow again.
    if (one_in(random, 6)) {
        mutant.mutations.push_back(cut_short(mutant.bytes, random));
    }
    return mutant;
}

}  // namespace mutants
