// The host's own live data at the patch site: run by foreign_host_big_stack,
// whose main stack reserve takes the stack, which follows the small image,
// past 0x00748745. A buffer of the test's own, deep in that stack, holds the
// site while the plugin loads; the plugin's and the loader's frames lie
// below it.

#include <windows.h>

#include <gtest/gtest.h>

#include "foreign_site.h"

namespace foreign_site {
namespace {

// Keeps the buffer's stores and the plugin's load apart: the compiler must
// take the buffer as read and written by the calls in between.
void escape(const void* pointer) {
    asm volatile("" : : "g"(pointer) : "memory");
}

TEST(HostStack, DataOfTheHostAtTheSiteIsLeftAlone) {
    ULONG_PTR stack_low = 0;
    ULONG_PTR stack_high = 0;
    GetCurrentThreadStackLimits(&stack_low, &stack_high);
    unsigned char here = 0;
    const auto frame = reinterpret_cast<std::uintptr_t>(&here);
    ASSERT_LE(stack_low, kStretchBegin) << "the main stack starts above the site";
    ASSERT_LT(kStretchBegin + kStretchSize, frame) << "the main stack ends below the site: raise its reserve";

    // A buffer from below the stretch up to this frame; its stack probe
    // commits the pages on the way down.
    const std::size_t depth = frame - (kStretchBegin & ~std::uintptr_t{0xFFF});
    auto* buffer = static_cast<unsigned char*>(__builtin_alloca(depth));
    const auto buffer_begin = reinterpret_cast<std::uintptr_t>(buffer);
    ASSERT_LE(buffer_begin, kStretchBegin);
    ASSERT_LE(kStretchBegin + kStretchSize, buffer_begin + depth);
    const Region site = region_at(kSite);
    EXPECT_EQ(site.type, static_cast<DWORD>(MEM_PRIVATE));
    ASSERT_EQ(site.allocation_base, region_at(frame).allocation_base)
        << "the site is not in this thread's stack";

    unsigned char* stretch = buffer + (kStretchBegin - buffer_begin);
    for (std::size_t i = 0; i < kStretchSize; ++i) {
        stretch[i] = pattern_at(kStretchBegin + i);
    }
    escape(buffer);
    ASSERT_EQ(site_state().bytes, pattern());

    expect_load_leaves_site_alone();
    escape(buffer);
    EXPECT_EQ(std::vector<unsigned char>(stretch, stretch + kStretchSize), pattern());
}

}  // namespace
}  // namespace foreign_site
