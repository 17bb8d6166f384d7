// The shipped plugin's own platform calls during its attach, watched through
// the host's KERNEL32 exports that the plugin binds to as it loads.

#include <gtest/gtest.h>

#include "host_process.h"
#include "samplehost/host_sites.h"
#include "tests/support/platform_watch.h"

namespace {

using platform_watch::Opening;
using platform_watch::ProtectCall;
using platform_watch::Watch;

const unsigned char kPatched[] = {0x14, 0x30, 0xB4, 0x00};
const unsigned char kZero[] = {0, 0, 0, 0};

constexpr std::uint32_t kProbedBuild = 0x00824570;
constexpr std::uint32_t kUnprobedBuild = 0x005C2130;

struct Expected {
    std::uintptr_t address;
    std::size_t size;
    DWORD protection;
    BOOL result;
};

void expect_calls(const std::vector<ProtectCall>& calls, const std::vector<Expected>& expected) {
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].address, expected[i].address);
        EXPECT_EQ(calls[i].size, expected[i].size);
        EXPECT_EQ(calls[i].protection, expected[i].protection);
        EXPECT_EQ(calls[i].result != FALSE, expected[i].result != FALSE);
    }
}

// Loads the shipped plugin under `watch` into a host posing as `key`, and
// gives what it asked of VirtualProtect.
std::vector<ProtectCall> load_watched(const Watch& watch, std::uint32_t key) {
    const host_sites::EntryKey host(key);
    HMODULE plugin = LoadLibraryA(host_process::plugin_path().c_str());
    EXPECT_NE(plugin, nullptr);
    std::vector<ProtectCall> calls = watch.protect_calls();
    FreeLibrary(plugin);
    return calls;
}

class PlatformCalls : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_sites::reset_patch_site(host_sites::kCodeProtection));
        ASSERT_TRUE(host_sites::set_probe_byte(0xE9));
        probe_protection_ = host_sites::protection_of(host_sites::kProbeSite);
    }
    DWORD probe_protection_ = 0;
};

// Exactly the probe's one byte and the patch's four are opened, each to
// PAGE_EXECUTE_READWRITE and then back to what it was.
TEST_F(PlatformCalls, OpenExactlyTheAccessedBytesAndRestoreThem) {
    const Watch watch;
    ASSERT_TRUE(watch.active());
    expect_calls(load_watched(watch, kProbedBuild),
                 {{host_sites::kProbeSite, 1, PAGE_EXECUTE_READWRITE, TRUE},
                  {host_sites::kProbeSite, 1, probe_protection_, TRUE},
                  {host_sites::kPatchSite, 4, PAGE_EXECUTE_READWRITE, TRUE},
                  {host_sites::kPatchSite, 4, host_sites::kCodeProtection, TRUE}});
    EXPECT_GE(watch.module_handle_calls(), 1u);
    EXPECT_TRUE(host_process::patch_site_holds(kPatched));
    EXPECT_EQ(host_process::patch_site().protection, host_sites::kCodeProtection);
    EXPECT_EQ(host_sites::protection_of(host_sites::kProbeSite), probe_protection_);
}

TEST_F(PlatformCalls, OnlyTheProbedBuildsReadTheCodeByte) {
    const Watch watch;
    ASSERT_TRUE(watch.active());
    expect_calls(load_watched(watch, kUnprobedBuild),
                 {{host_sites::kPatchSite, 4, PAGE_EXECUTE_READWRITE, TRUE},
                  {host_sites::kPatchSite, 4, host_sites::kCodeProtection, TRUE}});
}

// When the platform refuses to open a range, nothing is stored there and no
// restore follows; the load still succeeds.
TEST_F(PlatformCalls, RefusedOpeningsMeanNoStoreAndNoRestore) {
    const Watch watch(Opening::refused);
    ASSERT_TRUE(watch.active());
    expect_calls(load_watched(watch, kProbedBuild),
                 {{host_sites::kProbeSite, 1, PAGE_EXECUTE_READWRITE, FALSE},
                  {host_sites::kPatchSite, 4, PAGE_EXECUTE_READWRITE, FALSE}});
    EXPECT_TRUE(host_process::patch_site_holds(kZero));
    EXPECT_EQ(host_process::patch_site().protection, host_sites::kCodeProtection);
    EXPECT_EQ(host_sites::probe_byte(), 0xE9);
}

}  // namespace
