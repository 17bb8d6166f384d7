#pragma once

// A file mapped by the platform's own loader as an image resource: the
// platform lays it out as an image and runs nothing of it. Its resources
// are found through the platform's resource calls on that mapping.

#include <cstddef>
#include <cstdint>
#include <string>

namespace check {

// The platform's loader takes no path of this many characters or more.
constexpr std::size_t kLoaderPathLimit = 260;

class ImageMapping {
public:
    ImageMapping() = default;
    ~ImageMapping();
    ImageMapping(const ImageMapping&) = delete;
    ImageMapping& operator=(const ImageMapping&) = delete;

    // Maps the file at `path`, a full path shorter than kLoaderPathLimit.
    // False with the platform's error code when the loader refuses it;
    // `not_an_image` then tells whether it refused the file as no image it
    // takes, rather than for trouble of its own in getting at it.
    bool map(const std::wstring& path, unsigned long& error_code, bool& not_an_image);

    // The mapped image's first byte; 0 when nothing is mapped.
    std::uintptr_t base() const;

    // The bytes of the version resource, as the resource calls find it in
    // the image of `image_size` bytes that the mapping holds; false when it
    // has none or its entry or bytes do not all lie inside the image and in
    // mapped memory.
    bool version_resource(std::uint32_t image_size, const std::uint8_t*& data, std::size_t& size) const;

private:
    void* module_ = nullptr;  // the loader's handle
};

}  // namespace check
