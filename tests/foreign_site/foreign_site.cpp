/*
 * Fills a stretch of memory around the patch site, loads the plugin under a platform watch and
 * compares the stretch before and after. A scenario places its own memory over the site and calls
 * fill_pattern, then expect_load_leaves_site_alone. That function first checks where the host
 * image lies, then takes one site_state snapshot on each side of the load. The bytes and
 * protection show a lasting change, while the watched calls also show a page that was opened and
 * put back.
 */
#include "foreign_site.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/platform_watch.h"

namespace foreign_site {
namespace {

// Volatile, so that no copy of the stretch is kept in registers across the
// plugin's load: every check reads the memory itself.
volatile unsigned char* byte_at(std::uintptr_t address) {
    return reinterpret_cast<volatile unsigned char*>(address);
}

// Gives 0 when the query fails, which equals no PAGE_ constant.
DWORD protection_of(std::uintptr_t address) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) == 0) {
        return 0;
    }
    return info.Protect;
}

// Turns bytes into text so that a failed comparison prints readable values: 0xE0 becomes "E0 ".
// The buffer holds two digits, the space and the terminator.
std::string hex(const std::vector<unsigned char>& bytes) {
    std::string text;
    char digits[4];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", byte);
        text += digits;
    }
    return text;
}

std::string describe(const std::vector<platform_watch::ProtectCall>& calls) {
    std::string text;
    char line[96];
    for (const platform_watch::ProtectCall& call : calls) {
        std::snprintf(line, sizeof line, "VirtualProtect(0x%08X, %u, 0x%02lX) -> %d\n",
                      static_cast<unsigned>(call.address), static_cast<unsigned>(call.size), call.protection,
                      call.result);
        text += line;
    }
    return text;
}

}  // namespace

// XOR with a constant maps different low bytes to different values, so the 0x100 consecutive
// addresses of the stretch get 0x100 distinct bytes. At 0x00748745 the low byte is 0x45, and 0xA5
// ^ 0x45 gives 0xE0.
unsigned char pattern_at(std::uintptr_t address) {
    return static_cast<unsigned char>(0xA5 ^ (address & 0xFF));
}

void fill_pattern() {
    for (std::uintptr_t address = kStretchBegin; address < kStretchBegin + kStretchSize; ++address) {
        *byte_at(address) = pattern_at(address);
    }
}

// Computed from the addresses without reading memory, so comparing it with site_state shows
// whether the fill took hold.
std::vector<unsigned char> pattern() {
    std::vector<unsigned char> bytes;
    for (std::uintptr_t address = kStretchBegin; address < kStretchBegin + kStretchSize; ++address) {
        bytes.push_back(pattern_at(address));
    }
    return bytes;
}

SiteState site_state() {
    // The protection is recorded before any opening, so a PAGE_NOACCESS page is reported as such
    // and not as the temporary PAGE_READONLY.
    SiteState state{{}, protection_of(kSite)};
    DWORD opened_from = 0;
    const bool open =
        state.protection == PAGE_NOACCESS && VirtualProtect(reinterpret_cast<void*>(kStretchBegin),
                                                            kStretchSize, PAGE_READONLY, &opened_from) != 0;
    for (std::uintptr_t address = kStretchBegin; address < kStretchBegin + kStretchSize; ++address) {
        // Copied to a plain byte first, because push_back takes a reference that cannot bind to a
        // volatile object.
        const unsigned char byte = *byte_at(address);
        state.bytes.push_back(byte);
    }
    if (open) {
        // VirtualProtect needs a valid pointer for the old protection, so opened_from serves as
        // both input and output.
        VirtualProtect(reinterpret_cast<void*>(kStretchBegin), kStretchSize, opened_from, &opened_from);
    }
    return state;
}

Region region_at(std::uintptr_t address) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) == 0 ||
        info.State != MEM_COMMIT) {
        return {0, 0};
    }
    return {info.Type, reinterpret_cast<std::uintptr_t>(info.AllocationBase)};
}

// A failed ASSERT returns from this function only, so a caller must wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void assert_site_outside_host_image() {
    const auto image = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
    const std::string named_base = environment("VASPERINE_HOST_BASE");
    ASSERT_FALSE(named_base.empty()) << "VASPERINE_HOST_BASE names the host image's base";
    ASSERT_EQ(image, std::strtoul(named_base.c_str(), nullptr, 16));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS32*>(image + static_cast<std::uintptr_t>(dos->e_lfanew));
    const std::uintptr_t image_end = image + nt->OptionalHeader.SizeOfImage;
    // Both ranges exclude their end, so touching is allowed. An image from 0x00400000 with a size
    // of 0x20000 ends at 0x00420000, well below the stretch at 0x00748700.
    ASSERT_TRUE(image_end <= kStretchBegin || kStretchBegin + kStretchSize <= image)
        << "the host image reaches the site";
    // Asks the system about the site's first and last byte, independently of the size that the
    // image's header states.
    for (std::uintptr_t address : {kSite, kSite + kSiteWidth - 1}) {
        const Region region = region_at(address);
        ASSERT_FALSE(region.type == MEM_IMAGE && region.allocation_base == image);
    }
}

void expect_load_leaves_site_alone() {
    ASSERT_NO_FATAL_FAILURE(assert_site_outside_host_image());
    const std::string plugin_path = environment("VASPERINE_PLUGIN");
    ASSERT_FALSE(plugin_path.empty()) << "VASPERINE_PLUGIN names the shipped plugin";
    const SiteState before = site_state();

    HMODULE plugin = nullptr;
    std::vector<platform_watch::ProtectCall> touching;
    std::size_t module_handle_calls = 0;
    {
        // The watch lives only for the load, so its findings are copied out before the block
        // closes. The VirtualProtect calls that site_state may make fall outside it.
        const platform_watch::Watch watch;
        ASSERT_TRUE(watch.active());
        plugin = LoadLibraryA(plugin_path.c_str());
        touching = watch.protect_calls_touching(kSite, kSiteWidth);
        module_handle_calls = watch.module_handle_calls();
    }
    const DWORD load_error = GetLastError();
    // Taken while the plugin is still loaded. The checks wait until after FreeLibrary, so a failed
    // one cannot leave the plugin loaded for the next scenario.
    const SiteState after = site_state();
    if (plugin != nullptr) {
        FreeLibrary(plugin);
    }

    EXPECT_NE(plugin, nullptr) << plugin_path << ": error " << load_error;
    // The plugin asks for the host image's handle before it decides
    // anything; without that call the watch saw none of its work.
    EXPECT_GE(module_handle_calls, 1u);
    EXPECT_EQ(hex(after.bytes), hex(before.bytes));
    EXPECT_EQ(after.protection, before.protection);
    EXPECT_TRUE(touching.empty()) << describe(touching);
}

// An unset variable and an empty one both give an empty string, so callers test with empty().
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace foreign_site
