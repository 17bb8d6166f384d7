#pragma once

// Once-only initialisation that needs no constructor of its own, so that it
// works in a static before any code of the module has run.

#include <atomic>

#include "platform.h"

namespace hostmem {

enum OnceState : int { kOnceNotStarted, kOnceRunning, kOnceDone };

// Runs `init` the first time it is called for `state`, which starts as
// kOnceNotStarted. Exactly one caller claims the work, in one atomic step;
// callers that arrive while it runs wait until it is done, and callers
// after that return at once. The work is short (a few header reads and at
// most one probe), so a waiter gives up its time slice rather than block.
// `State` is std::atomic<int>, or a stand-in with its interface.
template <typename State, typename Init>
void run_once(State& state, Init&& init) {
    if (state.load(std::memory_order_acquire) == kOnceDone) {
        return;
    }
    int expected = kOnceNotStarted;
    if (state.compare_exchange_strong(expected, kOnceRunning, std::memory_order_acq_rel)) {
        init();
        state.store(kOnceDone, std::memory_order_release);
        return;
    }
    while (state.load(std::memory_order_acquire) != kOnceDone) {
        platform::yield_thread();
    }
}

}  // namespace hostmem
