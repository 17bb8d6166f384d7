// A stand-in for a game with a plugin loader in its folder. It imports the
// test loader asi_loader.dll, which loads every *.asi file of the current
// directory from its own process attach, so the plugin has done its work
// before main runs. main then checks what those loads left, and loads one
// more copy of the plugin from a thread while other threads keep reading
// the patch site. Run it in the folder that holds the copies:
//   loader_host
// Writes the success line of test_outcome.h, and exits 0, only when every
// check passes.

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "asi_loader.h"
#include "samplehost/console.h"
#include "samplehost/host_sites.h"
#include "tests/support/test_outcome.h"

namespace {

// The two copies of the plugin that the loader finds beside the host, and a
// third one in a folder of its own, which the loader does not look into.
constexpr const char* kCopies[] = {"Vasperine.asi", "Vasperine-copy.asi"};
constexpr const char* kLateCopy = "late\\Vasperine.asi";

constexpr std::uint32_t kOldValue = 0x00000000;  // what reset_patch_site leaves
constexpr std::uint32_t kNewValue = 0x00B43014;

constexpr std::uintptr_t kPageSize = 0x1000;
// A page of the site area that nothing changes, far from the patch site: it
// keeps the protection that the site area's section starts with, which the
// patch site's page had before the plugins loaded.
constexpr std::uintptr_t kUntouchedPage = host_sites::kPatchSite - 0x100000;

constexpr int kReaders = 3;

int g_failed = 0;

void check(bool passed, const char* what) {
    g_failed += passed ? 0 : 1;
    console::write(passed ? "pass: " : "FAIL: ");
    console::write(what);
    console::write("\n");
}

std::uint32_t site_value() {
    return *reinterpret_cast<volatile const std::uint32_t*>(host_sites::kPatchSite);
}

// Every byte of the patch site's page outside the four patch bytes is still
// the zero that the image started with.
bool rest_of_site_page_is_zero() {
    const std::uintptr_t page = host_sites::kPatchSite & ~(kPageSize - 1);
    for (std::uintptr_t address = page; address < page + kPageSize; ++address) {
        const bool in_site = address - host_sites::kPatchSite < host_sites::kPatchWidth;
        if (!in_site && *reinterpret_cast<const unsigned char*>(address) != 0) {
            return false;
        }
    }
    return true;
}

// What the plugin leaves at the patch site: the patch, nothing beside it,
// and the page's protection as `protection` says it must be.
void check_site(std::uint32_t protection, const char* protection_check) {
    const std::uint32_t actual = host_sites::protection_of(host_sites::kPatchSite);
    console::write("patch site: ");
    console::write_bytes(reinterpret_cast<const unsigned char*>(host_sites::kPatchSite),
                         host_sites::kPatchWidth);
    console::write(", ");
    console::write_protection(actual);
    console::write("\n");
    check(site_value() == kNewValue, "the patch site holds 14 30 B4 00");
    check(rest_of_site_page_is_zero(), "the rest of its page is untouched");
    check(actual == protection, protection_check);
}

// Counts the *.asi files of the current directory and those of them that
// are loaded, by file name as the loader loaded them.
void count_folder_plugins(int& found, int& loaded) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA("*.asi", &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        ++found;
        loaded += GetModuleHandleA(entry.cFileName) != nullptr ? 1 : 0;
    } while (FindNextFileA(search, &entry) != 0);
    FindClose(search);
}

// What the loads made before main left behind.
void check_loads_before_main(HMODULE (&copies)[2]) {
    int found = 0;
    int loaded = 0;
    count_folder_plugins(found, loaded);
    check(found >= 2 && loaded == found, "every .asi file of the folder is loaded");
    check(asi_loader_plugins_loaded() == found, "the loader loaded each of them before main");
    copies[0] = GetModuleHandleA(kCopies[0]);
    copies[1] = GetModuleHandleA(kCopies[1]);
    check(copies[0] != nullptr && copies[1] != nullptr && copies[0] != copies[1],
          "both copies are loaded, as two modules");

    const std::uint32_t untouched = host_sites::protection_of(kUntouchedPage);
    console::write("untouched page of the site area: ");
    console::write_protection(untouched);
    console::write("\n");
    check_site(untouched, "its protection is back to that of the untouched page");
}

// A host thread that keeps reading the patch site, one 32-bit load at a
// time, while the plugin may be writing it. Each reader tells when it has
// seen the old value and the new one; any reader tells of a value that is
// neither, and of the old value coming back after the new one.
struct alignas(64) Reader {
    std::atomic<bool> saw_old{false};
    std::atomic<bool> saw_new{false};
};

Reader g_readers[kReaders];
std::atomic<std::uint32_t> g_mixed_value{0};  // never kOldValue
std::atomic<bool> g_old_after_new{false};
std::atomic<bool> g_stop_reading{false};

DWORD WINAPI read_site(void* context) {
    Reader& reader = *static_cast<Reader*>(context);
    bool saw_new = false;
    while (!g_stop_reading.load(std::memory_order_relaxed)) {
        const std::uint32_t value = site_value();
        if (value == kOldValue) {
            if (saw_new) {
                g_old_after_new.store(true, std::memory_order_relaxed);
            }
            reader.saw_old.store(true, std::memory_order_relaxed);
        } else if (value == kNewValue) {
            saw_new = true;
            reader.saw_new.store(true, std::memory_order_relaxed);
        } else {
            g_mixed_value.store(value, std::memory_order_relaxed);
        }
    }
    return 0;
}

DWORD WINAPI load_late_copy(void* context) {
    char path[MAX_PATH];
    const DWORD length = GetFullPathNameA(kLateCopy, MAX_PATH, path, nullptr);
    if (length != 0 && length < MAX_PATH) {
        *static_cast<HMODULE*>(context) = LoadLibraryA(path);
    }
    return 0;
}

// Waits, within about a second, until `flag` is set for every reader.
bool wait_for_readers(std::atomic<bool> Reader::*flag) {
    for (int round = 0; round < 1000; ++round) {
        bool all = true;
        for (const Reader& reader : g_readers) {
            all = all && (reader.*flag).load();
        }
        if (all) {
            return true;
        }
        Sleep(1);
    }
    return false;
}

// A copy loaded later, from a thread, while other host threads read the
// patch site.
void check_late_load(const HMODULE (&copies)[2]) {
    check(host_sites::reset_patch_site(host_sites::kCodeProtection) && site_value() == kOldValue,
          "the patch site is reset to 00 00 00 00 as code");

    HANDLE threads[kReaders + 1];
    for (int i = 0; i < kReaders; ++i) {
        threads[i] = CreateThread(nullptr, 0, read_site, &g_readers[i], 0, nullptr);
    }
    const bool all_saw_old = wait_for_readers(&Reader::saw_old);

    HMODULE late = nullptr;
    threads[kReaders] = CreateThread(nullptr, 0, load_late_copy, &late, 0, nullptr);
    WaitForSingleObject(threads[kReaders], INFINITE);
    check(late != nullptr && late != copies[0] && late != copies[1],
          "the late copy loads from a thread, as a module of its own");

    // The readers run on after the load, so that a value going back would
    // show.
    const bool all_saw_new = wait_for_readers(&Reader::saw_new);
    Sleep(20);
    g_stop_reading.store(true);
    WaitForMultipleObjects(kReaders + 1, threads, TRUE, INFINITE);
    for (HANDLE thread : threads) {
        CloseHandle(thread);
    }

    const std::uint32_t mixed = g_mixed_value.load();
    if (mixed != 0) {
        console::write("a reader saw 0x");
        console::write_hex(mixed, 8);
        console::write("\n");
    }
    check(all_saw_old && all_saw_new, "every reader saw the old value and then the new one");
    check(mixed == 0, "no reader saw a mix of the old and the new bytes");
    check(!g_old_after_new.load(), "no reader saw the old value again after the new one");

    check_site(host_sites::kCodeProtection, "its protection is back to PAGE_EXECUTE_READ");
}

}  // namespace

int main() {
    test_outcome::report_faults();
    if (!host_sites::owned_by_image()) {
        console::write("loader_host: FAILED: the fixed sites are not inside the host's site area\n");
        return 2;
    }
    HMODULE copies[2] = {nullptr, nullptr};
    check_loads_before_main(copies);
    check_late_load(copies);

    if (g_failed != 0) {
        console::write("loader_host: FAILED, see the FAIL lines above\n");
        return 1;
    }
    test_outcome::report_passed();
    return 0;
}
