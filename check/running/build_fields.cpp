#include "check/running/build_fields.h"

#include <windows.h>

#include "check/program/file_reader.h"
#include "check/program/program_headers.h"

namespace check {

bool module_fields(const OpenedProcess& process, const ModuleEntry& module, BuildFields& fields,
                   ReadFault& fault) {
    fields = {0, 0, 0};
    IMAGE_DOS_HEADER dos{};
    if (!process.read(module.base, &dos, sizeof dos, fault)) {
        return false;
    }
    const auto nt_offset = static_cast<std::uint32_t>(dos.e_lfanew);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || nt_offset > module.size ||
        module.size - nt_offset < sizeof(IMAGE_NT_HEADERS32)) {
        return true;
    }
    IMAGE_NT_HEADERS32 nt{};
    if (!process.read(module.base + nt_offset, &nt, sizeof nt, fault)) {
        return false;
    }
    if (nt.Signature == IMAGE_NT_SIGNATURE && nt.OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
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
