#include "check/platform/image_mapping.h"

#include <windows.h>

#include <algorithm>

#include "check/platform/mapped_memory.h"

namespace check {
namespace {

static_assert(kLoaderPathLimit == MAX_PATH);

// The errors with which the loader tells that the file is no image it
// takes. Any other error is the platform's own trouble in getting at the
// file or mapping it (no access, no memory), and says nothing of the file.
constexpr DWORD kFormatErrors[] = {
    ERROR_BAD_FORMAT,
    ERROR_INVALID_EXE_SIGNATURE,
    ERROR_EXE_MARKED_INVALID,
    ERROR_BAD_EXE_FORMAT,
    ERROR_ITERATED_DATA_EXCEEDS_64k,
    ERROR_INVALID_MINALLOCSIZE,
    ERROR_EXE_MACHINE_TYPE_MISMATCH,
    ERROR_FILE_INVALID,
};

bool is_format_error(DWORD error) {
    return std::find(std::begin(kFormatErrors), std::end(kFormatErrors), error) != std::end(kFormatErrors);
}

HMODULE module_of(void* handle) {
    return static_cast<HMODULE>(handle);
}

}  // namespace

ImageMapping::~ImageMapping() {
    if (module_ != nullptr) {
        FreeLibrary(module_of(module_));
    }
}

bool ImageMapping::map(const std::wstring& path, unsigned long& error_code, bool& not_an_image) {
    HMODULE module =
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        error_code = GetLastError();
        not_an_image = is_format_error(error_code);
        return false;
    }
    module_ = module;
    return true;
}

std::uintptr_t ImageMapping::base() const {
    // The loader marks the handle of a resource mapping in its low bits;
    // the image's base is the handle without them.
    return reinterpret_cast<std::uintptr_t>(module_) & ~static_cast<std::uintptr_t>(3);
}

bool ImageMapping::version_resource(std::uint32_t image_size, const std::uint8_t*& data,
                                    std::size_t& size) const {
    if (module_ == nullptr) {
        return false;
    }
    const HMODULE mapping = module_of(module_);
    // A crafted or damaged resource directory may point anywhere: each call
    // goes only on what the one before it gave, since the platform's
    // resource calls read what they are given unchecked. SizeofResource
    // reads the data entry that FindResourceW points at, which may lie past
    // the mapping, wholly (where LoadResource fails on it) or only in its
    // size (where LoadResource, which reads just its start, succeeds).
    // Memory past the image may be mapped too, by another file: what lies
    // there is none of this file's, however readable.
    const std::uintptr_t image = base();
    const auto in_image = [image, image_size](const void* at, std::size_t bytes) {
        const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(at) - image;
        return offset <= image_size && bytes <= image_size - offset &&
               mapped_readable(reinterpret_cast<std::uintptr_t>(at), bytes);
    };
    HRSRC found = FindResourceW(mapping, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    if (found == nullptr || !in_image(found, sizeof(IMAGE_RESOURCE_DATA_ENTRY))) {
        return false;
    }
    HGLOBAL loaded = LoadResource(mapping, found);
    if (loaded == nullptr) {
        return false;
    }
    const DWORD found_size = SizeofResource(mapping, found);
    const void* bytes = found_size != 0 ? LockResource(loaded) : nullptr;
    if (bytes == nullptr || !in_image(bytes, found_size)) {
        return false;
    }
    data = static_cast<const std::uint8_t*>(bytes);
    size = found_size;
    return true;
}

}  // namespace check
