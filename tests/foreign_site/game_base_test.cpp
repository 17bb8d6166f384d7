// Another module at the game's image base: run by foreign_host_elsewhere,
// whose own image lies far from 0x00400000, through foreign_site_launcher
// with --game-base, which keeps the block from 0x00400000 free for it. The
// module's image spans the patch site, just as a game's would; but it is
// not the main image, so the plugin leaves it alone.

#include <windows.h>

#include <gtest/gtest.h>

#include "foreign_site.h"

namespace foreign_site {
namespace {

TEST(ModuleAtGameBase, IsLeftAloneWhenTheMainImageLiesElsewhere) {
    const auto host_image = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
    ASSERT_NE(host_image, kGameBaseBlock);

    MEMORY_BASIC_INFORMATION held{};
    ASSERT_NE(VirtualQuery(reinterpret_cast<const void*>(kGameBaseBlock), &held, sizeof held), 0u);
    ASSERT_TRUE(held.State == MEM_RESERVE &&
                reinterpret_cast<std::uintptr_t>(held.AllocationBase) == kGameBaseBlock)
        << "the host was not started through foreign_site_launcher --game-base";
    ASSERT_NE(VirtualFree(reinterpret_cast<void*>(kGameBaseBlock), 0, MEM_RELEASE), 0);

    const std::string path = environment("VASPERINE_GAME_BASE_MODULE");
    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(module), kGameBaseBlock) << path;
    for (std::uintptr_t address : {kStretchBegin, kStretchBegin + kStretchSize - 1}) {
        const Region region = region_at(address);
        EXPECT_EQ(region.type, static_cast<DWORD>(MEM_IMAGE));
        EXPECT_EQ(region.allocation_base, kGameBaseBlock);
    }
    fill_pattern();
    ASSERT_EQ(site_state().bytes, pattern());

    expect_load_leaves_site_alone();
    FreeLibrary(module);
}

}  // namespace
}  // namespace foreign_site
