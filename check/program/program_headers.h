#pragma once

// A program file's headers as the file itself holds them: the DOS header,
// the NT headers and the section table, read from the file and checked
// the way the platform's loader checks them before it maps anything, so
// that every field the check uses is the file's own and every read the
// check makes is bounded by what the file holds.

#include <cstdint>
#include <vector>

#include "check/platform/file_reader.h"
#include "check/program/pe_format.h"

namespace check {

// Why a file cannot be checked; `none` when it can. The headers tell the
// first six, the opening and mapping of the file the rest.
enum class FileFault {
    none,
    not_a_program,    // no PE file, or headers that the platform refuses
    sixty_four_bit,   // a 64-bit image
    another_machine,  // a 32-bit image for a processor other than x86
    past_4gb,         // an image that would end past the top of 32-bit memory
    dll,              // a DLL where a program is wanted
    not_a_dll,        // a program where a DLL is wanted
    folder,
    cannot_open,    // the file cannot be opened or mapped; see the error code
    path_too_long,  // a path that the platform's loader cannot map
    another_file,   // the loader mapped a program of its own by that name instead
    changed,        // the file was replaced while it was read: its mapping's headers differ
};

class ProgramHeaders {
public:
    // Reads and checks the headers of `file`. `expect_dll` tells which kind
    // of image is wanted: a program, or a DLL.
    FileFault read(const ReadOnlyFile& file, bool expect_dll = false);

    // The headers' bytes as the file holds them, through SizeOfHeaders.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    const pe::FileHeader& file_header() const { return file_header_; }
    const pe::OptionalHeader32& optional() const { return optional_; }
    const std::vector<pe::SectionHeader>& sections() const { return sections_; }

    // The extent of the image as the platform maps it: SizeOfImage rounded
    // up to a whole page.
    std::uint32_t mapped_size() const;

    // A data directory's entry, or an empty one where the headers have none.
    pe::DataDirectory directory(unsigned index) const;

    // The section whose extent holds `rva` (its virtual size, or its size in
    // the file where that is 0), the last of the table where several do, or
    // nullptr.
    const pe::SectionHeader* section_at(std::uint32_t rva) const;

    // Where the bytes from `rva` of the mapped image come from in the file,
    // as the platform's loader lays them out: the file offset of the first
    // and how many follow it there; 0 for a byte that the platform fills
    // with zero.
    std::uint32_t file_run_at(std::uint32_t rva, std::uint64_t& offset) const;

private:
    std::vector<std::uint8_t> bytes_;
    pe::FileHeader file_header_{};
    pe::OptionalHeader32 optional_{};
    std::vector<pe::SectionHeader> sections_;
};

// The bytes of the image at [rva, rva + size) as the file lays them out,
// zero where the platform fills with zero.
void read_image_bytes(const ReadOnlyFile& file, const ProgramHeaders& headers, std::uint32_t rva,
                      std::uint8_t* out, std::size_t size);

}  // namespace check
