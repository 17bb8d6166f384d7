#pragma once

// Resource directories of the test's own making, holding one version
// resource, whole or damaged as a crafted or broken file may hold it, for
// test_program::Layout::resources.

#include <cstdint>
#include <string>
#include <vector>

namespace test_resource {

struct Version {
    std::uint16_t file_version[3] = {};  // major, minor, patch
    std::string original_filename;       // ASCII; none in the resource when empty
    // A fixed part without its signature is no version the platform takes.
    bool signed_fixed_part = true;
    // A block of 4 bytes, too short to hold a block's header, before the
    // string table: the platform reads no block from there on.
    bool short_block_first = false;
};

// The bytes of a version resource: its fixed part, then a string table
// with the original file name.
std::vector<std::uint8_t> version_block(const Version& version);

// How a resource directory is damaged.
enum class Damage {
    none,
    language_entry_outside_file,  // the language entry points far past the file
    data_outside_image,           // the data entry gives an RVA past the image
    data_past_image_end,          // the data starts in the image and its size runs past it
    data_entry_at_image_end,      // the data entry's size lies just past the image's end
};

// A resource directory holding `resource` as the version resource (type
// RT_VERSION, ID 1, US English), laid out at kResourcesAddress in an image
// of test_program's usual size.
std::vector<std::uint8_t> version_directory(const std::vector<std::uint8_t>& resource,
                                            Damage damage = Damage::none);

}  // namespace test_resource
