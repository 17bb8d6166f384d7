#include "check/program/program_headers.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace check {
namespace {

constexpr std::uint32_t kPageSize = 0x1000;

// The most sections the platform maps, and the most header bytes the check
// reads: far beyond what any linker writes, and enough to keep the memory
// for a crafted file small.
constexpr unsigned kMostSections = 96;
constexpr std::uint32_t kMostHeaderBytes = 1 << 20;

// Where the NT headers' parts begin, from e_lfanew.
constexpr std::uint32_t kFileHeaderOffset = 4;
constexpr std::uint32_t kOptionalHeaderOffset = kFileHeaderOffset + sizeof(pe::FileHeader);
// The fields of the 32-bit optional header that come before its data
// directories, which every image has.
constexpr std::uint32_t kOptionalHeaderFixedSize = offsetof(pe::OptionalHeader32, DataDirectory);

std::uint64_t align_up(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

template <typename T>
bool read_exact(const ReadOnlyFile& file, std::uint64_t offset, T& out) {
    return file.read_at(offset, &out, sizeof out) == sizeof out;
}

// The size of a section's extent: its virtual size, or its size in the file
// where the virtual size is 0.
std::uint32_t extent_of(const pe::SectionHeader& section) {
    return section.Misc.VirtualSize != 0 ? section.Misc.VirtualSize : section.SizeOfRawData;
}

// The platform reads a section's file data in whole blocks of 0x200 bytes,
// whatever the file alignment says: from its raw-data pointer rounded down
// to a block through the end of the block in which its raw data ends.
constexpr std::uint32_t kFileBlock = 0x200;

// How the platform lays one section out, relative to the image's base: the
// file's bytes from `file_offset` for `file_size` bytes at `address`, then
// zero to `cleared_size`, the end of the page in which they end. The rest
// of the section's extent keeps what lay there before it.
struct SectionLayout {
    std::uint32_t address;
    std::uint64_t file_offset;
    std::uint64_t file_size;
    std::uint64_t cleared_size;
};

SectionLayout section_layout(const pe::SectionHeader& section) {
    const std::uint64_t mapped = align_up(extent_of(section), kPageSize);
    const std::uint32_t into_block = section.PointerToRawData % kFileBlock;
    std::uint64_t file_size = align_up(std::uint64_t{section.SizeOfRawData} + into_block, kFileBlock);
    file_size = std::min(file_size, mapped);
    if (section.PointerToRawData == 0) {
        file_size = 0;
    }
    return {section.VirtualAddress, std::uint64_t{section.PointerToRawData} - into_block, file_size,
            std::min(align_up(file_size, kPageSize), mapped)};
}

}  // namespace

FileFault ProgramHeaders::read(const ReadOnlyFile& file, bool expect_dll) {
    pe::DosHeader dos{};
    if (!read_exact(file, 0, dos) || dos.e_magic != pe::kDosSignature || dos.e_lfanew < 0) {
        return FileFault::not_a_program;
    }
    const auto nt = static_cast<std::uint32_t>(dos.e_lfanew);
    std::uint32_t signature = 0;
    std::uint16_t magic = 0;
    if (!read_exact(file, nt, signature) || signature != pe::kNtSignature ||
        !read_exact(file, std::uint64_t{nt} + kFileHeaderOffset, file_header_) ||
        file_header_.SizeOfOptionalHeader < sizeof magic ||
        !read_exact(file, std::uint64_t{nt} + kOptionalHeaderOffset, magic)) {
        return FileFault::not_a_program;
    }
    if (magic == pe::kOptional64Magic) {
        // A DLL where a program is wanted is that, whatever its width.
        const bool dll = (file_header_.Characteristics & pe::kFileDll) != 0;
        return dll && !expect_dll ? FileFault::dll : FileFault::sixty_four_bit;
    }
    if (magic != pe::kOptional32Magic) {
        return FileFault::not_a_program;
    }
    if (file_header_.Machine != pe::kMachineI386) {
        return FileFault::another_machine;
    }
    optional_ = {};
    if (file_header_.SizeOfOptionalHeader < kOptionalHeaderFixedSize ||
        file_header_.NumberOfSections > kMostSections ||
        file.read_at(std::uint64_t{nt} + kOptionalHeaderOffset, &optional_, kOptionalHeaderFixedSize) !=
            kOptionalHeaderFixedSize) {
        return FileFault::not_a_program;
    }

    // The NT headers and the section table lie within SizeOfHeaders, and
    // the headers within the file; no section starts among them.
    const std::uint64_t table = std::uint64_t{nt} + kOptionalHeaderOffset + file_header_.SizeOfOptionalHeader;
    const std::uint64_t table_end =
        table + std::uint64_t{file_header_.NumberOfSections} * sizeof(pe::SectionHeader);
    const std::uint32_t headers_size = optional_.SizeOfHeaders;
    if (table_end > headers_size || headers_size > file.size() || headers_size > kMostHeaderBytes ||
        headers_size > optional_.SizeOfImage) {
        return FileFault::not_a_program;
    }
    bytes_.resize(headers_size);
    if (file.read_at(0, bytes_.data(), bytes_.size()) != bytes_.size()) {
        return FileFault::not_a_program;
    }
    // The data directories that the optional header holds, from the bytes
    // just read; the ones it leaves out stay empty.
    std::memcpy(&optional_, bytes_.data() + nt + kOptionalHeaderOffset,
                std::min<std::size_t>(file_header_.SizeOfOptionalHeader, sizeof optional_));
    sections_.resize(file_header_.NumberOfSections);
    if (!sections_.empty()) {
        std::memcpy(sections_.data(), bytes_.data() + table, sections_.size() * sizeof(pe::SectionHeader));
    }
    for (const pe::SectionHeader& section : sections_) {
        if (section.VirtualAddress < headers_size) {
            return FileFault::not_a_program;
        }
    }

    // An image that reaches the top of 32-bit memory can lie nowhere. Its
    // size in whole pages may itself need more than 32 bits.
    if (std::uint64_t{optional_.ImageBase} + align_up(optional_.SizeOfImage, kPageSize) >=
        (std::uint64_t{1} << 32)) {
        return FileFault::past_4gb;
    }
    const bool dll = (file_header_.Characteristics & pe::kFileDll) != 0;
    if (dll != expect_dll) {
        return dll ? FileFault::dll : FileFault::not_a_dll;
    }
    return FileFault::none;
}

// Below 4 GB, since read() takes no image that reaches it.
std::uint32_t ProgramHeaders::mapped_size() const {
    return static_cast<std::uint32_t>(align_up(optional_.SizeOfImage, kPageSize));
}

pe::DataDirectory ProgramHeaders::directory(unsigned index) const {
    const std::uint32_t held =
        (file_header_.SizeOfOptionalHeader - kOptionalHeaderFixedSize) / sizeof(pe::DataDirectory);
    if (index >= optional_.NumberOfRvaAndSizes || index >= held || index >= pe::kDirectoryCount) {
        return {};
    }
    return optional_.DataDirectory[index];
}

const pe::SectionHeader* ProgramHeaders::section_at(std::uint32_t rva) const {
    // A later section lies over an earlier one.
    for (auto section = sections_.rbegin(); section != sections_.rend(); ++section) {
        if (rva - section->VirtualAddress < extent_of(*section)) {
            return &*section;
        }
    }
    return nullptr;
}

std::uint32_t ProgramHeaders::file_run_at(std::uint32_t rva, std::uint64_t& offset) const {
    if (rva < bytes_.size()) {
        offset = rva;
        return static_cast<std::uint32_t>(bytes_.size()) - rva;
    }
    // The platform lays the sections out in the order of the table, each
    // over the ones before it, so the last one that lays out `rva` holds
    // it; a later one's start ends the run.
    std::uint64_t run_end = std::uint64_t{1} << 32;
    for (std::size_t i = sections_.size(); i-- > 0;) {
        const SectionLayout laid = section_layout(sections_[i]);
        const std::uint32_t into = rva - laid.address;
        if (into >= laid.cleared_size) {
            if (laid.address > rva && laid.cleared_size != 0) {
                run_end = std::min<std::uint64_t>(run_end, laid.address);
            }
            continue;
        }
        if (into >= laid.file_size) {
            return 0;
        }
        offset = laid.file_offset + into;
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(laid.file_size - into, run_end - rva));
    }
    return 0;
}

void read_image_bytes(const ReadOnlyFile& file, const ProgramHeaders& headers, std::uint32_t rva,
                      std::uint8_t* out, std::size_t size) {
    std::memset(out, 0, size);
    for (std::size_t done = 0; done < size;) {
        std::uint64_t offset = 0;
        const std::size_t run = std::min<std::size_t>(
            headers.file_run_at(rva + static_cast<std::uint32_t>(done), offset), size - done);
        if (run != 0) {
            file.read_at(offset, out + done, run);
        }
        done += std::max<std::size_t>(run, 1);
    }
}

}  // namespace check
