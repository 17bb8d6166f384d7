#include "check/running/module_version.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "check/program/pe_format.h"

namespace check {
namespace {

// Bounds on what is read of a module's resources: no directory of more
// entries, no version resource larger, is read whole.
constexpr std::uint32_t kMostEntries = 1024;
constexpr std::uint32_t kLargestVersionResource = 0x10000;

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

// The entry of a resource directory at `directory` (an offset into the
// resource section at `root`) that has the id `id`, or the first entry
// when `id` is 0: its offset from `root` and whether it is a directory.
bool directory_entry(const ModuleReader& reader, std::uint32_t root, std::uint32_t directory,
                     std::uint16_t id, std::uint32_t& found, bool& is_directory, ReadFault& fault,
                     bool& failed) {
    pe::ResourceDirectory header{};
    if (!reader.read(std::uint64_t{root} + directory, &header, sizeof header, fault, failed)) {
        return false;
    }
    const std::uint32_t named = header.NumberOfNamedEntries;
    const std::uint32_t count = std::min<std::uint32_t>(named + header.NumberOfIdEntries, kMostEntries);
    if (count == 0) {
        return false;
    }
    std::vector<pe::ResourceDirectoryEntry> entries(count);
    if (!reader.read(std::uint64_t{root} + directory + sizeof header, entries.data(),
                     static_cast<std::uint32_t>(count * sizeof entries[0]), fault, failed)) {
        return false;
    }
    for (std::uint32_t i = id == 0 ? 0 : std::min(named, count); i < count; ++i) {
        // An id entry's name is the id itself, its high bit clear.
        if (id == 0 || entries[i].Name == id) {
            found = entries[i].OffsetToData & 0x7FFFFFFFU;
            is_directory = (entries[i].OffsetToData & 0x80000000U) != 0;
            return true;
        }
    }
    return false;
}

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
    if (nt.Signature != pe::kNtSignature || nt.OptionalHeader.Magic != pe::kOptional32Magic ||
        nt.OptionalHeader.NumberOfRvaAndSizes <= pe::kDirectoryResource) {
        return true;
    }
    const std::uint32_t root = nt.OptionalHeader.DataDirectory[pe::kDirectoryResource].VirtualAddress;
    if (root == 0) {
        return true;
    }
    // The version resource's type, its name and its first language.
    std::uint32_t at = 0;
    bool is_directory = true;
    for (const std::uint16_t id : {pe::kResourceTypeVersion, pe::kVersionResourceId, std::uint16_t{0}}) {
        if (!is_directory || !directory_entry(reader, root, at, id, at, is_directory, fault, failed)) {
            return !failed;
        }
    }
    pe::ResourceDataEntry data{};
    if (is_directory || !reader.read(std::uint64_t{root} + at, &data, sizeof data, fault, failed)) {
        return !failed;
    }
    std::vector<std::uint8_t> bytes(std::min<std::uint32_t>(data.Size, kLargestVersionResource));
    if (!reader.read(data.OffsetToData, bytes.data(), static_cast<std::uint32_t>(bytes.size()), fault,
                     failed)) {
        return !failed;
    }
    facts = parse_version_resource(bytes.data(), bytes.size());
    return true;
}

}  // namespace check
