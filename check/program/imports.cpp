#include "check/program/imports.h"

#include <cstddef>

namespace check {
namespace {

// Bounds for a crafted file: more descriptors than any program has, and
// longer names than any DLL's.
constexpr unsigned kMostDescriptors = 4096;
constexpr std::size_t kLongestName = 256;

template <typename T>
T read_image(const ReadOnlyFile& file, const ProgramHeaders& headers, std::uint32_t rva) {
    T value{};
    read_image_bytes(file, headers, rva, reinterpret_cast<std::uint8_t*>(&value), sizeof value);
    return value;
}

std::string name_at(const ReadOnlyFile& file, const ProgramHeaders& headers, std::uint32_t rva) {
    char text[kLongestName + 1] = {};
    read_image_bytes(file, headers, rva, reinterpret_cast<std::uint8_t*>(text), kLongestName);
    return text;
}

// Walks the table of `Descriptor`s at the directory `index` and gives the
// DLL name of each, from `name_of(descriptor)` as an RVA, until the entry
// that ends the table.
template <typename Descriptor, typename NameOf>
void add_names(const ReadOnlyFile& file, const ProgramHeaders& headers, unsigned index, NameOf&& name_of,
               std::vector<std::string>& names) {
    const pe::DataDirectory directory = headers.directory(index);
    if (directory.VirtualAddress == 0) {
        return;
    }
    for (unsigned i = 0; i < kMostDescriptors; ++i) {
        const auto descriptor = read_image<Descriptor>(
            file, headers, directory.VirtualAddress + i * static_cast<std::uint32_t>(sizeof(Descriptor)));
        const std::uint32_t name = name_of(descriptor);
        if (name == 0) {
            return;
        }
        names.push_back(name_at(file, headers, name));
    }
}

}  // namespace

std::vector<std::string> imported_dlls(const ReadOnlyFile& file, const ProgramHeaders& headers) {
    std::vector<std::string> names;
    add_names<pe::ImportDescriptor>(
        file, headers, pe::kDirectoryImport, [](const pe::ImportDescriptor& d) { return d.Name; }, names);
    // Delay-load descriptors of the oldest linkers hold addresses rather
    // than RVAs, which their attributes tell.
    const std::uint32_t image_base = headers.optional().ImageBase;
    add_names<pe::DelayloadDescriptor>(
        file, headers, pe::kDirectoryDelayImport,
        [image_base](const pe::DelayloadDescriptor& d) {
            const bool rva_based = (d.Attributes & 1) != 0;
            return rva_based || d.DllNameRVA == 0 ? d.DllNameRVA : d.DllNameRVA - image_base;
        },
        names);
    return names;
}

}  // namespace check
