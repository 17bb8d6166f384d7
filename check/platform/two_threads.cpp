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

unsigned processors_in_mask(std::uint64_t affinity_mask) {
    unsigned count = 0;
    for (; affinity_mask != 0; affinity_mask &= affinity_mask - 1) {
        ++count;
    }
    return count > 0 ? count : 1;
}

unsigned allowed_processors() {
    // The machine's count says nothing of a process started on a few of
    // its processors, as a container or `start /affinity` starts it.
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) == 0) {
        return 1;
    }
    return processors_in_mask(process_mask);
}

}  // namespace check
