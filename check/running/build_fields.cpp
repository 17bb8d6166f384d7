/*
 * Takes the three header fields either from a loaded module's memory or from a file on disk, so
 * that the two can be compared with ==.
 */
#include "check/running/build_fields.h"

#include "check/platform/file_reader.h"
#include "check/program/program_headers.h"

namespace check {

bool module_fields(const OpenedProcess& process, const ModuleEntry& module, BuildFields& fields,
                   ReadFault& fault) {
    fields = {0, 0, 0};
    pe::DosHeader dos{};
    if (!process.read(module.base, &dos, sizeof dos, fault)) {
        return false;
    }
    // Unsigned, an e_lfanew of -1 becomes 0xFFFFFFFF and fails the bound below; testing the offset
    // first keeps the subtraction from wrapping.
    const auto nt_offset = static_cast<std::uint32_t>(dos.e_lfanew);
    if (dos.e_magic != pe::kDosSignature || nt_offset > module.size ||
        module.size - nt_offset < sizeof(pe::NtHeaders32)) {
        // Not a failed read: the fields stay zero and `fault` is left untouched.
        return true;
    }
    pe::NtHeaders32 nt{};
    if (!process.read(module.base + nt_offset, &nt, sizeof nt, fault)) {
        return false;
    }
    if (nt.Signature == pe::kNtSignature && nt.OptionalHeader.Magic == pe::kOptional32Magic) {
        fields = {nt.FileHeader.TimeDateStamp, nt.OptionalHeader.SizeOfImage, nt.OptionalHeader.CheckSum};
    }
    return true;
}

bool file_fields(const std::wstring& path, BuildFields& fields, bool dll) {
    ReadOnlyFile file;
    unsigned long error = 0;
    ProgramHeaders headers;
    if (!file.open(path, error) || headers.read(file, dll) != FileFault::none) {
        return false;
    }
    fields = {headers.file_header().TimeDateStamp, headers.optional().SizeOfImage,
              headers.optional().CheckSum};
    return true;
}

}  // namespace check
