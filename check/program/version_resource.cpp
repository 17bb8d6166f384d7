#include "check/program/version_resource.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "check/program/pe_format.h"

namespace check {
namespace {

// A version resource is a tree of blocks. Each starts with its length, the
// length of its value and the value's type (1 for text, counted in
// characters), then its key as zero-ended wide text; its value and then its
// children follow, each on a 4-byte boundary.
struct Block {
    std::wstring_view key;
    const std::uint8_t* value = nullptr;
    std::size_t value_size = 0;
    const std::uint8_t* children = nullptr;
    std::size_t children_size = 0;
};

constexpr std::size_t kBlockHeaderSize = 6;

std::size_t align4(std::size_t offset) {
    return (offset + 3) & ~std::size_t{3};
}

std::uint16_t word_at(const std::uint8_t* at) {
    std::uint16_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The block at the start of `data`, and its length; false when `data` holds
// no whole block.
bool read_block(const std::uint8_t* data, std::size_t size, Block& block, std::size_t& length) {
    if (size < kBlockHeaderSize) {
        return false;
    }
    length = std::min<std::size_t>(word_at(data), size);
    const std::size_t value_length = word_at(data + 2);
    const bool text = word_at(data + 4) == 1;
    if (length < kBlockHeaderSize) {
        return false;
    }
    std::size_t at = kBlockHeaderSize;
    const auto* key = reinterpret_cast<const wchar_t*>(data + at);
    std::size_t key_length = 0;
    while (at + 2 <= length && word_at(data + at) != 0) {
        at += 2;
        ++key_length;
    }
    block.key = std::wstring_view(key, key_length);
    at = align4(at + 2);
    const std::size_t value_start = std::min(at, length);
    block.value = data + value_start;
    block.value_size = std::min(text ? value_length * 2 : value_length, length - value_start);
    const std::size_t children_start = std::min(align4(value_start + block.value_size), length);
    block.children = data + children_start;
    block.children_size = length - children_start;
    return true;
}

// Calls `visit(block)` for each block in a list of siblings.
template <typename Visit>
void for_each_block(const std::uint8_t* data, std::size_t size, Visit&& visit) {
    for (std::size_t at = 0; at < size;) {
        Block block;
        std::size_t length = 0;
        if (!read_block(data + at, size - at, block, length)) {
            return;
        }
        visit(block);
        at = align4(at + length);
    }
}

// Bounds on what is read of an image's resources: no directory of more
// entries, no version resource larger, is read whole.
constexpr std::uint32_t kMostEntries = 1024;
constexpr std::uint32_t kLargestVersionResource = 0x10000;

// The entry of a resource directory at `directory` (an offset into the
// resource section at `root`) that has the id `id`, or the first entry
// when `id` is 0: its offset from `root` and whether it is a directory.
bool directory_entry(const ImageRead& read, std::uint32_t root, std::uint32_t directory, std::uint16_t id,
                     std::uint32_t& found, bool& is_directory) {
    pe::ResourceDirectory header{};
    const std::uint64_t at = std::uint64_t{root} + directory;
    if (at + sizeof header > 0xFFFFFFFFU || !read(static_cast<std::uint32_t>(at), &header, sizeof header)) {
        return false;
    }
    const std::uint32_t named = header.NumberOfNamedEntries;
    const std::uint32_t count = std::min<std::uint32_t>(named + header.NumberOfIdEntries, kMostEntries);
    if (count == 0) {
        return false;
    }
    std::vector<pe::ResourceDirectoryEntry> entries(count);
    const std::uint64_t list = at + sizeof header;
    const auto list_size = static_cast<std::uint32_t>(count * sizeof entries[0]);
    if (list + list_size > 0xFFFFFFFFU ||
        !read(static_cast<std::uint32_t>(list), entries.data(), list_size)) {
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

std::wstring text_of(const Block& block) {
    std::wstring text(reinterpret_cast<const wchar_t*>(block.value), block.value_size / 2);
    text.resize(std::min(text.find(L'\0'), text.size()));
    return text;
}

}  // namespace

VersionFacts parse_version_resource(const std::uint8_t* data, std::size_t size) {
    VersionFacts facts;
    Block root;
    std::size_t length = 0;
    if (!read_block(data, size, root, length) || root.key != L"VS_VERSION_INFO") {
        return facts;
    }
    pe::FixedFileInfo fixed{};
    if (root.value_size >= sizeof fixed) {
        std::memcpy(&fixed, root.value, sizeof fixed);
        if (fixed.dwSignature == pe::kFixedFileInfoSignature) {
            facts.has_file_version = true;
            facts.file_version[0] = static_cast<std::uint16_t>(fixed.dwFileVersionMS >> 16);
            facts.file_version[1] = static_cast<std::uint16_t>(fixed.dwFileVersionMS);
            facts.file_version[2] = static_cast<std::uint16_t>(fixed.dwFileVersionLS >> 16);
        }
    }
    for_each_block(root.children, root.children_size, [&facts](const Block& info) {
        if (info.key != L"StringFileInfo") {
            return;
        }
        for_each_block(info.children, info.children_size, [&facts](const Block& table) {
            for_each_block(table.children, table.children_size, [&facts](const Block& string) {
                if (string.key == L"OriginalFilename" && facts.original_filename.empty()) {
                    facts.original_filename = text_of(string);
                } else if (string.key == L"FileDescription" || string.key == L"InternalName" ||
                           string.key == L"ProductName") {
                    facts.names.push_back(text_of(string));
                }
            });
        });
    });
    return facts;
}

VersionFacts version_of(const ImageMapping& mapping, std::uint32_t image_size) {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (!mapping.version_resource(image_size, data, size)) {
        return {};
    }
    return parse_version_resource(data, size);
}

VersionFacts version_in_image(std::uint32_t root, const ImageRead& read) {
    if (root == 0) {
        return {};
    }
    // The version resource's type, its name and its first language.
    std::uint32_t at = 0;
    bool is_directory = true;
    for (const std::uint16_t id : {pe::kResourceTypeVersion, pe::kVersionResourceId, std::uint16_t{0}}) {
        if (!is_directory || !directory_entry(read, root, at, id, at, is_directory)) {
            return {};
        }
    }
    pe::ResourceDataEntry data{};
    const std::uint64_t entry = std::uint64_t{root} + at;
    if (is_directory || entry > 0xFFFFFFFFU - sizeof data ||
        !read(static_cast<std::uint32_t>(entry), &data, sizeof data)) {
        return {};
    }
    std::vector<std::uint8_t> bytes(std::min<std::uint32_t>(data.Size, kLargestVersionResource));
    if (!read(data.OffsetToData, bytes.data(), static_cast<std::uint32_t>(bytes.size()))) {
        return {};
    }
    return parse_version_resource(bytes.data(), bytes.size());
}

VersionFacts version_in_file(const ReadOnlyFile& file, const ProgramHeaders& headers) {
    const std::uint32_t size = headers.mapped_size();
    return version_in_image(headers.directory(pe::kDirectoryResource).VirtualAddress,
                            [&](std::uint32_t rva, void* out, std::uint32_t count) {
                                if (rva > size || size - rva < count) {
                                    return false;
                                }
                                read_image_bytes(file, headers, rva, static_cast<std::uint8_t*>(out), count);
                                return true;
                            });
}

}  // namespace check
