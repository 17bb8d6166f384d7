#pragma once

// What a module's version resource says of it: the first three parts of
// its file version and its original file name. Read through the platform's
// resource calls on a mapping of the file as an image resource, so that no
// DLL beyond the system's own is needed and nothing of the file runs.

#include <cstddef>
#include <cstdint>
#include <string>

#include "check/platform/image_mapping.h"

namespace check {

struct VersionFacts {
    bool has_file_version = false;
    std::uint16_t file_version[3] = {};  // major, minor, patch
    std::wstring original_filename;      // empty when the resource gives none
};

VersionFacts version_of(const ImageMapping& mapping);

// The facts of a version resource's bytes, as the resource holds them.
VersionFacts parse_version_resource(const std::uint8_t* data, std::size_t size);

}  // namespace check
