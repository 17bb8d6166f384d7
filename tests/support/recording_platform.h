#pragma once

// The host-memory facility's platform binding for tests: every call goes to
// the real Win32 function and is also recorded, and the main image's base
// can be replaced by a header the test controls.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace recording {

enum class Call { change_protection, host_image_base, image_holding, yield_thread };

struct Record {
    Call call;
    std::uintptr_t address;    // change_protection, image_holding: the address asked about;
                               // host_image_base: the result
    std::size_t size;          // change_protection only
    std::uint32_t protection;  // change_protection: the new protection asked for
    bool succeeded;            // change_protection only
};

// The calls made since the last take() or clear(), oldest first.
std::vector<Record> take();
void clear();

// Makes host_image_base() answer `base` (0 restores the real main image),
// after waiting `delay_ms` milliseconds to widen races in tests.
void fake_image_base(std::uintptr_t base, unsigned delay_ms = 0);

// Makes image_holding() report [begin, begin + size) as part of the host's
// main image, so that a private page can stand in for the host's own
// memory; a size of 0 ends it.
void pose_as_host_image(std::uintptr_t begin, std::size_t size);

std::size_t count(const std::vector<Record>& records, Call call);

}  // namespace recording
