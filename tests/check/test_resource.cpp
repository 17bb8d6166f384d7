#include "tests/check/test_resource.h"

#include <windows.h>

#include <cstring>

#include "tests/check/test_program.h"

namespace test_resource {
namespace {

using Bytes = std::vector<std::uint8_t>;

void pad4(Bytes& bytes) {
    bytes.resize((bytes.size() + 3) & ~std::size_t{3}, 0);
}

void put_word(Bytes& bytes, std::size_t at, std::uint16_t value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

Bytes wide_z(const std::string& text) {
    Bytes bytes;
    for (const char c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// A block of the version resource's tree: its length, its value's length
// (in characters for text), its type, its key, its value, its children,
// each on a 4-byte boundary.
Bytes block(const std::string& key, const Bytes& value, bool text, const Bytes& children) {
    Bytes bytes(6, 0);
    const Bytes key_bytes = wide_z(key);
    bytes.insert(bytes.end(), key_bytes.begin(), key_bytes.end());
    pad4(bytes);
    bytes.insert(bytes.end(), value.begin(), value.end());
    pad4(bytes);
    bytes.insert(bytes.end(), children.begin(), children.end());
    put_word(bytes, 0, static_cast<std::uint16_t>(bytes.size()));
    put_word(bytes, 2, static_cast<std::uint16_t>(text ? value.size() / 2 : value.size()));
    put_word(bytes, 4, text ? 1 : 0);
    return bytes;
}

template <typename T>
void append(Bytes& bytes, const T& value) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof value);
}

IMAGE_RESOURCE_DIRECTORY directory_of_one() {
    IMAGE_RESOURCE_DIRECTORY directory{};
    directory.NumberOfIdEntries = 1;
    return directory;
}

IMAGE_RESOURCE_DIRECTORY_ENTRY entry(DWORD id, DWORD offset, bool subdirectory) {
    IMAGE_RESOURCE_DIRECTORY_ENTRY entry{};
    entry.Name = id;
    entry.OffsetToData = offset | (subdirectory ? IMAGE_RESOURCE_DATA_IS_DIRECTORY : 0);
    return entry;
}

}  // namespace

Bytes version_block(const Version& version) {
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = version.signed_fixed_part ? VS_FFI_SIGNATURE : 0;
    fixed.dwStrucVersion = 0x00010000;
    fixed.dwFileVersionMS = static_cast<DWORD>(version.file_version[0]) << 16 | version.file_version[1];
    fixed.dwFileVersionLS = static_cast<DWORD>(version.file_version[2]) << 16;
    fixed.dwProductVersionMS = fixed.dwFileVersionMS;
    fixed.dwProductVersionLS = fixed.dwFileVersionLS;
    fixed.dwFileOS = VOS_NT_WINDOWS32;
    fixed.dwFileType = VFT_DLL;
    Bytes fixed_bytes;
    append(fixed_bytes, fixed);
    Bytes strings;
    if (!version.original_filename.empty()) {
        const Bytes name = block("OriginalFilename", wide_z(version.original_filename), true, {});
        strings = block("StringFileInfo", {}, true, block("040904B0", {}, true, name));
    }
    if (version.short_block_first) {
        strings.insert(strings.begin(), {4, 0, 0, 0});
    }
    return block("VS_VERSION_INFO", fixed_bytes, false, strings);
}

Bytes version_directory(const Bytes& resource, Damage damage) {
    // The root, type and name directories, each of one entry, then the
    // language's data entry and the data.
    constexpr DWORD kLevel = sizeof(IMAGE_RESOURCE_DIRECTORY) + sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY);
    constexpr DWORD kDataEntry = 3 * kLevel;
    constexpr DWORD kData = kDataEntry + sizeof(IMAGE_RESOURCE_DATA_ENTRY);
    constexpr DWORD kRva = test_program::kResourcesAddress - 0x00400000;
    // The room from the directory's start to the image's end.
    constexpr DWORD kToImageEnd = 0x00350000 - kRva;
    // The data entry's data offset, as the last four bytes of the image.
    constexpr DWORD kLastEntry = kToImageEnd - sizeof(DWORD);
    DWORD language_entry = kDataEntry;
    if (damage == Damage::language_entry_outside_file) {
        // Two bytes changed take it far past the file and the image.
        language_entry = 0x7FFF0000;
    } else if (damage == Damage::data_entry_at_image_end) {
        language_entry = kLastEntry;
    }
    Bytes bytes;
    append(bytes, directory_of_one());
    append(bytes, entry(16 /* RT_VERSION */, kLevel, true));
    append(bytes, directory_of_one());
    append(bytes, entry(1, 2 * kLevel, true));
    append(bytes, directory_of_one());
    append(bytes, entry(0x0409, language_entry, false));
    IMAGE_RESOURCE_DATA_ENTRY data{};
    data.OffsetToData = damage == Damage::data_outside_image ? 0x7FFF0000 : kRva + kData;
    data.Size = damage == Damage::data_past_image_end ? 0x00100000 : static_cast<DWORD>(resource.size());
    append(bytes, data);
    bytes.insert(bytes.end(), resource.begin(), resource.end());
    if (damage == Damage::data_entry_at_image_end) {
        bytes.resize(kLastEntry, 0);
        append(bytes, data.OffsetToData);
    }
    return bytes;
}

}  // namespace test_resource
