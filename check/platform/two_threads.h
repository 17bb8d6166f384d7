#pragma once

// Work shared by two threads: the caller's and one more, where the
// platform gives one; or by a few, one a processor.

#include <cstdint>

namespace check {

// Runs `work()` on this thread and on a second one at once, and returns
// when both have returned; on this thread alone when no second thread can
// be started. `work` takes its share of a common task itself.
template <typename Work>
void run_on_two_threads(Work& work);

// The same on `count` threads, this one among them, at most kMostThreads;
// on as many as can be started.
constexpr unsigned kMostThreads = 8;
template <typename Work>
void run_on_threads(unsigned count, Work& work);

// How many processors the process may run on, as its affinity mask
// tells: fewer than the machine has where it was started on some alone.
// At least 1.
unsigned allowed_processors();

// The processors that `affinity_mask` names, at least 1.
unsigned processors_in_mask(std::uint64_t affinity_mask);

namespace detail {
// Starts `run(context)` on a thread of its own; false when none starts.
// `wait_for_thread` waits for it to end.
bool start_thread(void (*run)(void*), void* context, void*& thread);
void wait_for_thread(void* thread);

// What the second thread runs, made with new; its entry deletes it.
struct ThreadStart {
    void (*run)(void*);
    void* context;
};

// The second thread's entry, as the platform calls it. Windows starts a
// thread with its stack aligned to 4 bytes only, where the compiled code
// expects 16: the entry aligns it. Tests call it on such a stack.
__attribute__((stdcall)) unsigned long thread_entry(void* start);
}  // namespace detail

template <typename Work>
void run_on_two_threads(Work& work) {
    run_on_threads(2, work);
}

template <typename Work>
void run_on_threads(unsigned count, Work& work) {
    void* threads[kMostThreads] = {};
    unsigned started = 0;
    while (started + 1 < count && started + 1 < kMostThreads &&
           detail::start_thread([](void* context) { (*static_cast<Work*>(context))(); }, &work,
                                threads[started])) {
        ++started;
    }
    work();
    for (unsigned i = 0; i < started; ++i) {
        detail::wait_for_thread(threads[i]);
    }
}

}  // namespace check
