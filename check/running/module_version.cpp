/*
 * Checks a loaded module's DOS and NT headers, then lets version_in_image walk the resource
 * directory through a callback that reads the process. ModuleReader holds each read within the
 * image and keeps two outcomes apart: bytes outside the image mean no facts, a failed process read
 * means false.
 */
#include "check/running/module_version.h"

#include <cstdint>

#include "check/program/pe_format.h"

namespace check {
namespace {

// Reads within one module: each read lies wholly inside its image, or is
// not made.
class ModuleReader {
public:
    ModuleReader(const OpenedProcess& process, const ModuleEntry& module)
        : process_(process), module_(module) {}

    // False when the bytes lie outside the image (`fault` untouched) or
    // the process could not be read (`fault` set).
    bool read(std::uint64_t offset, void* out, std::uint32_t size, ReadFault& fault, bool& failed) const {
        failed = false;
        // The offset is tested first, so the subtraction cannot wrap: in an image of 0x1000 bytes,
        // 8 bytes at 0xFF8 pass and at 0xFF9 do not.
        if (offset > module_.size || module_.size - offset < size) {
            return false;
        }
        if (!process_.read(module_.base + static_cast<std::uintptr_t>(offset), out, size, fault)) {
            failed = true;
            return false;
        }
        return true;
    }

private:
    const OpenedProcess& process_;
    const ModuleEntry& module_;
};

}  // namespace

bool module_version(const OpenedProcess& process, const ModuleEntry& module, VersionFacts& facts,
                    ReadFault& fault) {
    facts = {};
    const ModuleReader reader(process, module);
    bool failed = false;
    pe::DosHeader dos{};
    if (!reader.read(0, &dos, sizeof dos, fault, failed)) {
        return !failed;
    }
    pe::NtHeaders32 nt{};
    if (dos.e_magic != pe::kDosSignature ||
        !reader.read(static_cast<std::uint32_t>(dos.e_lfanew), &nt, sizeof nt, fault, failed)) {
        return !failed;
    }
    // The count must exceed the directory's index, or the header does not vouch for that entry.
    if (nt.Signature != pe::kNtSignature || nt.OptionalHeader.Magic != pe::kOptional32Magic ||
        nt.OptionalHeader.NumberOfRvaAndSizes <= pe::kDirectoryResource) {
        return true;
    }
    const std::uint32_t root = nt.OptionalHeader.DataDirectory[pe::kDirectoryResource].VirtualAddress;
    facts = version_in_image(root, [&](std::uint32_t rva, void* out, std::uint32_t size) {
        // `read` clears `failed` on entry, so without this test a later good read would hide an
        // earlier failure.
        return !failed && reader.read(rva, out, size, fault, failed);
    });
    if (failed) {
        facts = {};
    }
    return !failed;
}

}  // namespace check
