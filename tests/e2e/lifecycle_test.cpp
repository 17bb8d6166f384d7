// The shipped plugin over its life in a host: threads that start and end
// while it is loaded, its unloading, and a second load.

#include <gtest/gtest.h>

#include <atomic>

#include "host_process.h"
#include "import_hook.h"
#include "samplehost/host_sites.h"

namespace {

const unsigned char kPatched[] = {0x14, 0x30, 0xB4, 0x00};
const unsigned char kZero[] = {0, 0, 0, 0};

// Counts the plugin's own calls to the platform once it is loaded.
std::atomic<int> g_protect_calls{0};
// Atomic, because DLL notifications for a starting or ending thread run on that thread.
std::atomic<int> g_module_handle_calls{0};
// The addresses that the hooks forward to, taken from the plugin's import slots by watch. They are
// null when the plugin has no such import, so a test must check them before a count of zero means
// anything.
decltype(&VirtualProtect) g_real_protect = nullptr;
decltype(&GetModuleHandleA) g_real_module_handle = nullptr;

// The signature and calling convention must match VirtualProtect, because the plugin calls this
// through its import slot. Arguments and result pass through unchanged, so counting does not alter
// what the plugin sees.
BOOL WINAPI counting_protect(LPVOID address, SIZE_T size, DWORD protection, PDWORD previous) {
    ++g_protect_calls;
    return g_real_protect(address, size, protection, previous);
}

HMODULE WINAPI counting_module_handle(LPCSTR name) {
    ++g_module_handle_calls;
    return g_real_module_handle(name);
}

// Runs after the load, so calls made during the attach are not counted. The redirection is in the
// plugin's own import table, which keeps the test's own platform calls out of the counts.
void watch(HMODULE plugin) {
    g_real_protect = reinterpret_cast<decltype(&VirtualProtect)>(import_hook::redirect(
        plugin, "KERNEL32.dll", "VirtualProtect", reinterpret_cast<void*>(counting_protect)));
    g_real_module_handle = reinterpret_cast<decltype(&GetModuleHandleA)>(import_hook::redirect(
        plugin, "KERNEL32.dll", "GetModuleHandleA", reinterpret_cast<void*>(counting_module_handle)));
    g_protect_calls = 0;
    g_module_handle_calls = 0;
}

DWORD WINAPI short_lived(void* /*unused*/) {
    return 0;
}

HMODULE load_plugin() {
    return LoadLibraryA(host_process::plugin_path().c_str());
}

TEST(Lifecycle, ThreadsStartingAndEndingCauseNoWork) {
    ASSERT_TRUE(host_sites::reset_patch_site(host_sites::kCodeProtection));
    HMODULE plugin = load_plugin();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(host_process::patch_site_holds(kPatched));
    watch(plugin);
    ASSERT_NE(g_real_protect, nullptr);
    ASSERT_NE(g_real_module_handle, nullptr);
    // Cleared after the attach, so that any later write would show.
    ASSERT_TRUE(host_sites::reset_patch_site(host_sites::kCodeProtection));

    HANDLE threads[4];
    for (HANDLE& thread : threads) {
        thread = CreateThread(nullptr, 0, short_lived, nullptr, 0, nullptr);
        ASSERT_NE(thread, nullptr);
    }
    // A thread's handle is signalled only after its detach notifications have run, so this wait
    // covers the plugin's chance to react to both the start and the end of all four threads.
    WaitForMultipleObjects(4, threads, TRUE, INFINITE);
    for (HANDLE thread : threads) {
        CloseHandle(thread);
    }

    EXPECT_EQ(g_protect_calls, 0);
    EXPECT_EQ(g_module_handle_calls, 0);
    EXPECT_TRUE(host_process::patch_site_holds(kZero));
    EXPECT_EQ(host_process::patch_site().protection, host_sites::kCodeProtection);

    // The hooks are still in place here, so the counts also cover what the plugin does while it
    // unloads.
    FreeLibrary(plugin);
    EXPECT_EQ(g_protect_calls, 0) << "during unload";
    EXPECT_EQ(g_module_handle_calls, 0) << "during unload";
}

TEST(Lifecycle, UnloadingLeavesThePatchInPlace) {
    ASSERT_TRUE(host_sites::reset_patch_site(host_sites::kCodeProtection));
    HMODULE plugin = load_plugin();
    ASSERT_NE(plugin, nullptr);
    FreeLibrary(plugin);
    // If another reference kept the plugin loaded, the surviving patch would say nothing about
    // unloading.
    ASSERT_EQ(GetModuleHandleA("Vasperine.asi"), nullptr) << "still loaded";
    EXPECT_TRUE(host_process::patch_site_holds(kPatched));
    EXPECT_EQ(host_process::patch_site().protection, host_sites::kCodeProtection);
}

TEST(Lifecycle, LoadingAgainWritesTheSameValueAgain) {
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(load);
        // The site is cleared on each pass, so the bytes found after the second load cannot be
        // left over from the first.
        ASSERT_TRUE(host_sites::reset_patch_site(host_sites::kCodeProtection));
        HMODULE plugin = load_plugin();
        ASSERT_NE(plugin, nullptr);
        FreeLibrary(plugin);
        EXPECT_TRUE(host_process::patch_site_holds(kPatched));
        EXPECT_EQ(host_process::patch_site().protection, host_sites::kCodeProtection);
    }
}

// Each load identifies afresh: a host whose key changed between two loads
// is seen as the new build.
TEST(Lifecycle, LoadingAgainIdentifiesAgain) {
    host_process::Identified first{};
    host_process::Identified second{};
    {
        // Each key object lives in its own block, so the first is gone before the second is made.
        // The loads under 0x005C2130 and 0x00D0AF06 must then give '3' and 'E'; a record kept from
        // the first load would show '3' twice.
        const host_sites::EntryKey host(0x005C2130);
        ASSERT_TRUE(host_process::identify_through_view(first));
    }
    {
        const host_sites::EntryKey host(0x00D0AF06);
        ASSERT_TRUE(host_process::identify_through_view(second));
    }
    EXPECT_EQ(first.record.host_code, '3');
    EXPECT_EQ(second.record.host_code, 'E');
    EXPECT_EQ(second.record.revision1, 2);
}

}  // namespace
