/*
 * Turns a Layout into the bytes of a PE file. The small functions above file_bytes() prepare or
 * adjust a Layout; file_bytes() copies it, appends sections for imports and resources, and only
 * then sizes the headers, because each added section lengthens the section table. It then fills a
 * zeroed buffer in file order: DOS header, NT headers, section table and raw data. Fields that
 * aren't set therefore stay zero.
 */
#include "test_program.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace test_program {
namespace {

constexpr std::uint32_t kFileAlignment = 0x200;

// Rounds up to a multiple of the alignment: 0x201 becomes 0x400 with an alignment of 0x200, while
// 0 and exact multiples stay as they are.
std::uint32_t align_up(std::uint32_t value, std::uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// The reference points into the vector's storage, so it is good only until the vector next grows.
template <typename T>
T& at(std::vector<std::uint8_t>& file, std::size_t offset) {
    return *reinterpret_cast<T*>(file.data() + offset);
}

// The import and delay-load directories of `layout`, as the bytes of a
// section at kImportsAddress: the descriptors, each table ended by an empty
// one, then the names.
std::vector<std::uint8_t> import_section(const Layout& layout, IMAGE_DATA_DIRECTORY& imports,
                                         IMAGE_DATA_DIRECTORY& delay_imports) {
    constexpr std::uint32_t rva = kImportsAddress - 0x00400000;
    // The extra descriptor stays zero and ends the table.
    const std::size_t imports_size = (layout.imports.size() + 1) * sizeof(IMAGE_IMPORT_DESCRIPTOR);
    const std::size_t delay_size = (layout.delay_imports.size() + 1) * sizeof(IMAGE_DELAYLOAD_DESCRIPTOR);
    std::vector<std::uint8_t> bytes(imports_size + delay_size, 0);
    // Appends a zero-terminated name and gives its RVA. The descriptors already occupy the front
    // of the buffer, so their offsets don't move as names are added.
    auto add_name = [&bytes](const std::string& name) {
        const auto at = static_cast<std::uint32_t>(bytes.size());
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
        return rva + at;
    };
    for (std::size_t i = 0; i < layout.imports.size(); ++i) {
        // The name goes in before the descriptor is referenced, since the insertion may reallocate
        // the buffer.
        const std::uint32_t name = add_name(layout.imports[i]);
        at<IMAGE_IMPORT_DESCRIPTOR>(bytes, i * sizeof(IMAGE_IMPORT_DESCRIPTOR)).Name = name;
    }
    for (std::size_t i = 0; i < layout.delay_imports.size(); ++i) {
        const std::uint32_t name = add_name(layout.delay_imports[i]);
        auto& descriptor =
            at<IMAGE_DELAYLOAD_DESCRIPTOR>(bytes, imports_size + i * sizeof(IMAGE_DELAYLOAD_DESCRIPTOR));
        // Attribute 1 says the descriptor holds RVAs, 0 that it holds addresses. For a single
        // delay-load DLL and no imports, the name follows 20 + 64 bytes of descriptors at RVA
        // 0x349054; by address, at base 0x00400000, that is written as 0x00749054.
        descriptor.Attributes.AllAttributes = layout.delay_imports_by_address ? 0 : 1;
        descriptor.DllNameRVA = layout.delay_imports_by_address ? layout.image_base + name : name;
    }
    // An RVA of 0 marks a directory as absent, though its terminating descriptor still takes up
    // room in the section.
    imports = {layout.imports.empty() ? 0 : rva, static_cast<DWORD>(imports_size)};
    delay_imports = {layout.delay_imports.empty() ? 0 : rva + static_cast<std::uint32_t>(imports_size),
                     static_cast<DWORD>(delay_size)};
    return bytes;
}

}  // namespace

Layout owning_sites(std::uint32_t entry_key, const std::string& site_section) {
    Layout layout;
    layout.entry_key = entry_key;
    // At base 0x00400000 the first section spans 0x00401000 to 0x00406FFF, which takes in the
    // probe site 0x00406A20, and the second spans 0x00748000 to 0x00748FFF, ending where
    // kImportsAddress begins.
    layout.sections = {{".text", 0x1000, 0x6000, 0x6000}, {site_section, 0x348000, 0x1000, 0x1000}};
    layout.placed = {{0x00748745, {0x8B, 0x44, 0x24, 0x04}}};
    return layout;
}

Layout with_probe_byte(Layout layout, std::uint8_t byte) {
    constexpr std::uint32_t kProbeSite = 0x00406A20;
    // Placed bytes are copied in list order, so this byte wins over an earlier one at the same
    // address.
    layout.placed.push_back({kProbeSite, {byte}});
    return layout;
}

// Sections keep their RVAs and placed bytes their absolute addresses, so a new base shifts the
// bytes against the sections. At 0x00500000 the patch site's RVA becomes 0x248745, which is in
// neither section of owning_sites().
Layout at_base(Layout layout, std::uint32_t base, std::uint32_t size_of_image) {
    layout.image_base = base;
    layout.size_of_image = size_of_image;
    return layout;
}

std::vector<std::uint8_t> file_bytes(const Layout& given) {
    Layout layout = given;
    IMAGE_DATA_DIRECTORY imports{};
    IMAGE_DATA_DIRECTORY delay_imports{};
    if (!layout.imports.empty() || !layout.delay_imports.empty()) {
        const std::vector<std::uint8_t> table = import_section(layout, imports, delay_imports);
        layout.sections.push_back({".idata", kImportsAddress - 0x00400000, 0x1000, 0x1000});
        // Counted from the layout's own base, so the table lands at the same RVA whatever that
        // base is.
        layout.placed.push_back({layout.image_base + (kImportsAddress - 0x00400000), table});
    }
    IMAGE_DATA_DIRECTORY resources{};
    if (!layout.resources.empty()) {
        constexpr std::uint32_t rva = kResourcesAddress - 0x00400000;
        const auto size = static_cast<std::uint32_t>(layout.resources.size());
        layout.sections.push_back(
            {".rsrc", rva, size, size, IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ});
        layout.placed.push_back({layout.image_base + rva, layout.resources});
        resources = {rva, size};
    }
    const std::size_t optional_size =
        layout.sixty_four_bit ? sizeof(IMAGE_OPTIONAL_HEADER64) : sizeof(IMAGE_OPTIONAL_HEADER32);
    const std::size_t section_table =
        static_cast<std::size_t>(layout.e_lfanew) + 4 + sizeof(IMAGE_FILE_HEADER) + optional_size;
    // With e_lfanew 0x80, a 32-bit header and two sections, the table starts at 0x80 + 4 + 20 +
    // 224 = 0x178 and ends at 0x1C8, which rounds up to 0x200.
    const std::uint32_t headers_size = align_up(
        static_cast<std::uint32_t>(section_table + layout.sections.size() * sizeof(IMAGE_SECTION_HEADER)),
        kFileAlignment);

    std::uint32_t file_size = headers_size;
    // Has to add up the same aligned sizes by which `raw` advances below, or section data would
    // run past the buffer.
    for (const Section& section : layout.sections) {
        file_size += align_up(section.raw_size, kFileAlignment);
    }
    std::vector<std::uint8_t> file(file_size, 0);

    auto& dos = at<IMAGE_DOS_HEADER>(file, 0);
    dos.e_magic = IMAGE_DOS_SIGNATURE;
    dos.e_lfanew = layout.e_lfanew;

    const std::size_t nt = static_cast<std::size_t>(layout.e_lfanew);
    at<DWORD>(file, nt) = IMAGE_NT_SIGNATURE;
    auto& header = at<IMAGE_FILE_HEADER>(file, nt + 4);
    // A machine given in the layout wins even when it doesn't match the form of the optional
    // header.
    header.Machine = layout.machine != 0     ? layout.machine
                     : layout.sixty_four_bit ? IMAGE_FILE_MACHINE_AMD64
                                             : IMAGE_FILE_MACHINE_I386;
    header.NumberOfSections = static_cast<WORD>(layout.sections.size());
    header.SizeOfOptionalHeader = static_cast<WORD>(optional_size);
    header.Characteristics =
        IMAGE_FILE_EXECUTABLE_IMAGE |
        (layout.sixty_four_bit ? IMAGE_FILE_LARGE_ADDRESS_AWARE : IMAGE_FILE_32BIT_MACHINE) |
        (layout.dll ? IMAGE_FILE_DLL : 0) | (layout.relocs_stripped ? IMAGE_FILE_RELOCS_STRIPPED : 0);

    const std::size_t optional = nt + 4 + sizeof(IMAGE_FILE_HEADER);
    const WORD dll_characteristics = layout.dynamic_base ? IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE : 0;
    // The fields that the two forms of the optional header share, at the
    // same offsets in both.
    auto fill_common = [&](auto& o) {
        o.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT] = imports;
        o.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT] = delay_imports;
        o.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE] = resources;
        // The key is counted from 0x00400000 whatever the image base: 0x004014B0 always gives RVA
        // 0x14B0.
        o.AddressOfEntryPoint = layout.entry_key - 0x00400000;
        o.SectionAlignment = 0x1000;
        o.FileAlignment = kFileAlignment;
        o.MajorOperatingSystemVersion = 4;
        o.MajorSubsystemVersion = 4;
        o.SizeOfImage = layout.size_of_image;
        o.SizeOfHeaders = headers_size;
        o.Subsystem = IMAGE_SUBSYSTEM_WINDOWS_CUI;
        o.DllCharacteristics = dll_characteristics;
        o.SizeOfStackReserve = 0x100000;
        o.SizeOfStackCommit = 0x1000;
        o.SizeOfHeapReserve = 0x100000;
        o.SizeOfHeapCommit = 0x1000;
        o.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    };
    if (layout.sixty_four_bit) {
        auto& o = at<IMAGE_OPTIONAL_HEADER64>(file, optional);
        o.Magic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
        o.ImageBase = layout.image_base;
        fill_common(o);
    } else {
        auto& o = at<IMAGE_OPTIONAL_HEADER32>(file, optional);
        o.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
        o.ImageBase = layout.image_base;
        fill_common(o);
    }

    std::uint32_t raw = headers_size;
    for (std::size_t i = 0; i < layout.sections.size(); ++i) {
        const Section& section = layout.sections[i];
        auto& entry = at<IMAGE_SECTION_HEADER>(file, section_table + i * sizeof(IMAGE_SECTION_HEADER));
        // The field holds eight bytes: a longer name is cut, a shorter one is padded by the
        // buffer's zeros, and one of exactly eight has no terminator.
        std::memcpy(entry.Name, section.name.data(), std::min(section.name.size(), sizeof entry.Name));
        entry.Misc.VirtualSize = section.virtual_size;
        entry.VirtualAddress = section.virtual_address;
        entry.SizeOfRawData = align_up(section.raw_size, kFileAlignment);
        // A section with no bytes in the file points nowhere, and `raw` doesn't move for it.
        entry.PointerToRawData = section.raw_size != 0 ? raw : 0;
        entry.Characteristics = section.characteristics != 0
                                    ? section.characteristics
                                    : IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_READ;
        for (const Placed& placed : layout.placed) {
            // Each run is tried against every section. The patch site gives 0x745 in the section
            // at 0x348000, but 0x347745 in .text, beyond its 0x6000 bytes. An address below the
            // section wraps to a huge offset and fails the same test.
            const std::uint32_t offset = placed.address - layout.image_base - section.virtual_address;
            for (std::size_t b = 0; b < placed.bytes.size(); ++b) {
                // The sum is 64 bits wide so that a wrapped offset such as 0xFFFFFFFF plus 1 can't
                // come back round to 0 and pass. Testing byte by byte cuts off a run at the end of
                // the raw data.
                if (std::uint64_t{offset} + b < section.raw_size) {
                    file[raw + offset + b] = placed.bytes[b];
                }
            }
        }
        raw += entry.SizeOfRawData;
    }
    return file;
}

}  // namespace test_program
