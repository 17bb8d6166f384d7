#pragma once

// The host-memory facility's platform binding for tests: every call goes to
// the real Win32 function and is also recorded, and the main image's base
// can be replaced by a header the test controls.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace recording {

enum class Call { change_protection, host_image_base, yield_thread };

struct Record {
    Call call;
    std::uintptr_t address;    // change_protection: the range; host_image_base: the result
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

std::size_t count(const std::vector<Record>& records, Call call);

}  // namespace recording
