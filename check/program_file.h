#pragma once

// A program file mapped for reading by the platform's own loader, as an
// image resource: the loader checks the format and lays the sections out at
// their addresses, and nothing of the file runs or changes.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace check {

// Why a file could not be mapped as a program.
enum class MapFailure {
    none,
    folder,
    cannot_open,     // the file cannot be opened for reading; see error_code
    not_a_program,   // the loader refuses it as a Windows program
    sixty_four_bit,  // a 64-bit program, which a 32-bit process's loader may refuse
    another_file,    // the loader mapped a program of its own by that name instead
};

struct MapOutcome {
    MapFailure failure;
    unsigned long error_code;  // the platform's error code for cannot_open
};

class MappedProgram {
public:
    MappedProgram() = default;
    ~MappedProgram();
    MappedProgram(const MappedProgram&) = delete;
    MappedProgram& operator=(const MappedProgram&) = delete;

    // Opens `path` read-only, shared with every other kind of access so that
    // a running game or anything else holding the file keeps it as it is,
    // and maps it. The rest of the interface needs a mapping.
    MapOutcome map(const std::wstring& path);

    // Where the image lies in this process. The loader marks the handle of a
    // resource mapping in its low bits; the base is the handle without them.
    std::uintptr_t base() const;
    const IMAGE_NT_HEADERS32& headers() const;

    // Copies `size` bytes of the image from `offset` into `out`; false when
    // any of them is not mapped readable (a gap the loader left unmapped).
    bool copy(std::uint32_t offset, void* out, std::size_t size) const;

private:
    HMODULE module_ = nullptr;
};

// The platform's own text for an error code, on one line.
std::wstring platform_message(unsigned long error_code);

}  // namespace check
