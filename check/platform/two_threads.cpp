#include "check/platform/two_threads.h"

#include <windows.h>

namespace check::detail {

// The platform starts a thread with its stack aligned to 4 bytes, and the
// search keeps 16-byte values on it: the entry aligns the stack itself.
__attribute__((force_align_arg_pointer)) DWORD WINAPI thread_entry(void* parameter) {
    const ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    start.run(start.context);
    return 0;
}

bool start_thread(void (*run)(void*), void* context, void*& thread) {
    auto* start = new ThreadStart{run, context};
    thread = CreateThread(nullptr, 0, thread_entry, start, 0, nullptr);
    if (thread == nullptr) {
        delete start;
        return false;
    }
    return true;
}

void wait_for_thread(void* thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

}  // namespace check::detail

namespace check {

unsigned processor_count() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return system.dwNumberOfProcessors > 0 ? system.dwNumberOfProcessors : 1;
}

}  // namespace check
