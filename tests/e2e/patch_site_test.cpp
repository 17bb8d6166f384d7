// The shipped plugin in a host of every known build and of unknown ones:
// the load succeeds and the patch lands, whatever the site's protection.

#include <gtest/gtest.h>

#include <vector>

#include "host_process.h"
#include "samplehost/host_sites.h"
#include "tests/support/known_builds.h"
#include "tests/support/protection_names.h"

namespace {

const unsigned char kPatched[] = {0x14, 0x30, 0xB4, 0x00};

// The known builds' keys come first, then the unknown ones, so one loop covers both kinds of host.
std::vector<std::uint32_t> every_key() {
    std::vector<std::uint32_t> keys;
    for (const expected::Build& build : expected::kKnownBuilds) {
        keys.push_back(build.entry_key);
    }
    keys.insert(keys.end(), std::begin(expected::kUnknownKeys), std::end(expected::kUnknownKeys));
    return keys;
}

// The parameter is the protection that the site's page starts with. The snapshot struct
// host_process::PatchSite is a different type.
class PatchSite : public testing::TestWithParam<DWORD> {};

TEST_P(PatchSite, EveryHostGetsThePatchAndKeepsItsProtection) {
    for (std::uint32_t key : every_key()) {
        SCOPED_TRACE(expected::key_name(key));
        const host_sites::EntryKey host(key);
        ASSERT_TRUE(host_sites::reset_patch_site(GetParam()));
        // Read back rather than taken from GetParam(), so that the later comparison is between two
        // readings made the same way.
        const std::uint32_t protection = host_process::patch_site().protection;

        HMODULE plugin = LoadLibraryA(host_process::plugin_path().c_str());
        ASSERT_NE(plugin, nullptr) << host_process::plugin_path();
        // Taken before FreeLibrary, so it shows the work of the attach alone.
        const host_process::PatchSite site = host_process::patch_site();
        FreeLibrary(plugin);

        EXPECT_EQ(std::vector<unsigned char>(site.bytes, site.bytes + 4),
                  std::vector<unsigned char>(kPatched, kPatched + 4));
        // The neighbours catch a misplaced store: one that began a byte too low would leave 0x14
        // in before.
        EXPECT_EQ(site.before, 0);
        EXPECT_EQ(site.after, 0);
        EXPECT_EQ(site.protection, protection);
    }
}

INSTANTIATE_TEST_SUITE_P(StartingProtections, PatchSite,
                         testing::Values(PAGE_EXECUTE_READ, PAGE_READONLY, PAGE_READWRITE,
                                         PAGE_EXECUTE_READWRITE, PAGE_NOACCESS),
                         protection_names::param_name);

}  // namespace
