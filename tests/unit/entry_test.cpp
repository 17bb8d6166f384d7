// This test DLL's own entry is the plugin's DllMain, so loading it ran the
// process attach for real, in site_host, whose patch site was code-protected
// and zero and whose entry key is in no table.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "hostmem/host_build.h"
#include "samplehost/host_sites.h"
#include "tests/support/recording_platform.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

using recording::Call;

const unsigned char kPatched[] = {0x14, 0x30, 0xB4, 0x00};

bool site_is_patched() {
    return std::memcmp(reinterpret_cast<const void*>(host_sites::kPatchSite), kPatched, sizeof kPatched) == 0;
}

DWORD WINAPI do_nothing(void* /*unused*/) {
    return 0;
}

// The calls made by the load-time attach, kept before any test clears them.
const std::vector<recording::Record>& attach_calls() {
    static const std::vector<recording::Record> calls = recording::take();
    return calls;
}

class Entry : public testing::Test {
protected:
    static void SetUpTestSuite() { attach_calls(); }
};

// The identification's image-base lookup, then the patch: the site's first
// and last byte found in the host image, then opened and restored.
TEST_F(Entry, AttachIdentifiesThenPatchesThroughExactlyFourBytes) {
    const auto& calls = attach_calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].call, Call::host_image_base);
    EXPECT_EQ(calls[1].call, Call::host_image_base);
    EXPECT_EQ(calls[2].call, Call::image_holding);
    EXPECT_EQ(calls[2].address, host_sites::kPatchSite);
    EXPECT_EQ(calls[3].call, Call::image_holding);
    EXPECT_EQ(calls[3].address, host_sites::kPatchSite + 3);
    for (std::size_t i : {4u, 5u}) {
        EXPECT_EQ(calls[i].call, Call::change_protection);
        EXPECT_EQ(calls[i].address, host_sites::kPatchSite);
        EXPECT_EQ(calls[i].size, 4u);
    }
    EXPECT_EQ(calls[4].protection, static_cast<std::uint32_t>(PAGE_EXECUTE_READWRITE));
    EXPECT_EQ(calls[5].protection, host_sites::kCodeProtection);

    EXPECT_TRUE(site_is_patched());
    EXPECT_EQ(host_sites::protection_of(host_sites::kPatchSite), host_sites::kCodeProtection);
    // Site_host's key is in no table: the record holds the plugin name only.
    EXPECT_STREQ(hostmem::host_build().plugin_name, "Vasperine.asi");
    EXPECT_EQ(hostmem::host_build().host_code, 0);
}

TEST_F(Entry, NeighboursOfThePatchAreUntouched) {
    const auto* site = reinterpret_cast<const unsigned char*>(host_sites::kPatchSite);
    EXPECT_EQ(site[-1], 0);
    EXPECT_EQ(site[4], 0);
}

TEST_F(Entry, OtherNotificationsDoNothing) {
    ASSERT_TRUE(host_sites::reset_patch_site(host_sites::kCodeProtection));
    recording::clear();
    for (DWORD reason : {DWORD{DLL_THREAD_ATTACH}, DWORD{DLL_THREAD_DETACH}, DWORD{DLL_PROCESS_DETACH}}) {
        SCOPED_TRACE(reason);
        EXPECT_EQ(DllMain(nullptr, reason, nullptr), TRUE);
    }
    // And the loader's own notifications for a thread that starts and ends.
    HANDLE thread = CreateThread(nullptr, 0, do_nothing, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);

    EXPECT_TRUE(recording::take().empty());
    EXPECT_FALSE(site_is_patched());
}

// A second attach finds the record ready and writes the patch again: it
// makes the first attach's calls but for the identification's.
TEST_F(Entry, LaterAttachPatchesWithoutIdentifyingAgain) {
    ASSERT_TRUE(host_sites::reset_patch_site(host_sites::kCodeProtection));
    recording::clear();
    EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr), TRUE);
    const auto calls = recording::take();
    const auto& first = attach_calls();
    ASSERT_EQ(calls.size() + 1, first.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].call, first[i + 1].call) << "call " << i;
        EXPECT_EQ(calls[i].address, first[i + 1].address) << "call " << i;
    }
    EXPECT_TRUE(site_is_patched());
    EXPECT_EQ(host_sites::protection_of(host_sites::kPatchSite), host_sites::kCodeProtection);
}

}  // namespace
