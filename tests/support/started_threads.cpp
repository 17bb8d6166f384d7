#include "started_threads.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <cstddef>

namespace started_threads {
namespace {

// The threads known to be past their start-up: those alive when the module
// was loaded, and every thread since whose attach notification reached it,
// until it ends. Kept without the C++ runtime, since the loader calls the
// recorder below before the module's static constructors have run. A
// program with more live threads than it holds takes every thread as
// started rather than wait for ever.
constexpr std::size_t kCapacity = 1024;
SRWLOCK g_lock = SRWLOCK_INIT;
DWORD g_started[kCapacity];
std::size_t g_count = 0;
bool g_overflowed = false;

void add(DWORD thread_id) {
    AcquireSRWLockExclusive(&g_lock);
    if (g_count < kCapacity) {
        g_started[g_count++] = thread_id;
    } else {
        g_overflowed = true;
    }
    ReleaseSRWLockExclusive(&g_lock);
}

void remove(DWORD thread_id) {
    AcquireSRWLockExclusive(&g_lock);
    for (std::size_t i = 0; i < g_count; ++i) {
        if (g_started[i] == thread_id) {
            g_started[i] = g_started[--g_count];
            break;
        }
    }
    ReleaseSRWLockExclusive(&g_lock);
}

bool known_started(DWORD thread_id) {
    AcquireSRWLockShared(&g_lock);
    bool found = g_overflowed;
    for (std::size_t i = 0; i < g_count && !found; ++i) {
        found = g_started[i] == thread_id;
    }
    ReleaseSRWLockShared(&g_lock);
    return found;
}

bool still_running(DWORD thread_id) {
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread_id);
    if (thread == nullptr) {
        return false;
    }
    DWORD code = 0;
    const bool running = GetExitCodeThread(thread, &code) != 0 && code == STILL_ACTIVE;
    CloseHandle(thread);
    return running;
}

// Calls `visit` with the id of every thread of this process but the caller;
// false when the platform gives no list of them.
template <typename Visit>
bool for_each_other_thread(Visit&& visit) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD process = GetCurrentProcessId();
    const DWORD self = GetCurrentThreadId();
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more != FALSE; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self) {
            visit(entry.th32ThreadID);
        }
    }
    CloseHandle(snapshot);
    return true;
}

// A TLS callback: the loader calls it on the module's load and in each new
// thread once that thread's start-up is done, before its own code runs.
void NTAPI record(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            add(GetCurrentThreadId());
            for_each_other_thread(add);
            break;
        case DLL_THREAD_ATTACH:
            add(GetCurrentThreadId());
            break;
        case DLL_THREAD_DETACH:
            remove(GetCurrentThreadId());
            break;
        default:
            break;
    }
}

// The toolchain's start-up code calls the callbacks placed between its own
// .CRT$XLA and .CRT$XLZ entries.
using TlsCallback = void(NTAPI*)(PVOID module, DWORD reason, PVOID reserved);
__attribute__((section(".CRT$XLS"), used)) TlsCallback g_record_callback = record;

}  // namespace

void wait_until_started() {
    for (;;) {
        bool starting = false;
        const bool listed = for_each_other_thread([&starting](DWORD thread_id) {
            if (!starting && !known_started(thread_id) && still_running(thread_id)) {
                starting = true;
            }
        });
        if (!listed || !starting) {
            return;
        }
        Sleep(1);
    }
}

}  // namespace started_threads
