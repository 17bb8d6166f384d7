#pragma once

// What a module's version resource says of it: the first three parts of
// its file version and its original file name. Read through the platform's
// resource calls on a mapping of the file as an image resource, so that no
// DLL beyond the system's own is needed and nothing of the file runs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "check/platform/image_mapping.h"
#include "check/program/program_headers.h"

namespace check {

struct VersionFacts {
    bool has_file_version = false;
    std::uint16_t file_version[3] = {};  // major, minor, patch
    std::wstring original_filename;      // empty when the resource gives none
    // The FileDescription, InternalName and ProductName it gives, in the
    // order it gives them, by which a loader's kind is known.
    std::vector<std::wstring> names;
};

// The facts of the version resource of `mapping`, an image resource mapping
// of an image of `image_size` bytes as the platform maps it.
VersionFacts version_of(const ImageMapping& mapping, std::uint32_t image_size);

// The facts of a version resource's bytes, as the resource holds them.
VersionFacts parse_version_resource(const std::uint8_t* data, std::size_t size);

// Reads `size` bytes at `rva` of an image into `out`: false when they lie
// outside it or cannot be read.
using ImageRead = std::function<bool(std::uint32_t rva, void* out, std::uint32_t size)>;

// The facts of the version resource of an image whose resource section
// starts at `root`, read through `read`, each read going only on what the
// one before it gave: no facts when a read fails or the directory holds
// no version resource.
VersionFacts version_in_image(std::uint32_t root, const ImageRead& read);

// The same from a file's own bytes, as the platform's loader would lay
// them out, for a file that it cannot be given to map: its path has 260
// characters or more, or names a folder by a name that the platform
// changes when it builds a path.
VersionFacts version_in_file(const ReadOnlyFile& file, const ProgramHeaders& headers);

}  // namespace check
