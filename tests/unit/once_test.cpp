// The once-only claim under the worst interleaving of its first callers:
// a stand-in for the atomic state makes the callers take their steps on it
// in lockstep, so a claim that is not one atomic step is caught every time.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "hostmem/once.h"

namespace {

// The interface of std::atomic<int>. Each operation takes effect at once,
// then waits until every caller still taking part has made its own next
// operation, so that no caller gets ahead of the others by more than one
// step on the state.
class LockstepState {
public:
    explicit LockstepState(int callers) : members_(callers) {}

    int load(std::memory_order /*order*/) {
        return step([&] { return value_; });
    }
    void store(int value, std::memory_order /*order*/) {
        step([&] { return value_ = value; });
    }
    bool compare_exchange_strong(int& expected, int desired, std::memory_order /*order*/) {
        bool exchanged = false;
        step([&] {
            exchanged = value_ == expected;
            if (exchanged) {
                value_ = desired;
            } else {
                expected = value_;
            }
            return value_;
        });
        return exchanged;
    }

    // A caller that is done takes no more steps.
    void leave() {
        const std::lock_guard<std::mutex> lock(mutex_);
        --members_;
        release_if_all_arrived();
    }

private:
    template <typename Operation>
    int step(Operation operation) {
        std::unique_lock<std::mutex> lock(mutex_);
        const int result = operation();
        const unsigned generation = generation_;
        ++arrived_;
        release_if_all_arrived();
        steps_.wait(lock, [&] { return generation_ != generation; });
        return result;
    }

    void release_if_all_arrived() {
        if (arrived_ != 0 && arrived_ >= members_) {
            arrived_ = 0;
            ++generation_;
            steps_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable steps_;
    int value_ = hostmem::kOnceNotStarted;
    int members_;
    int arrived_ = 0;
    unsigned generation_ = 0;
};

TEST(RunOnce, ExactlyOneOfTheFirstCallersRunsTheWorkAndAllSeeItDone) {
    for (int callers : {2, 3, 8}) {
        SCOPED_TRACE(callers);
        LockstepState state(callers);
        std::atomic<int> runs{0};
        std::atomic<bool> done{false};
        std::vector<char> saw_it_done(static_cast<std::size_t>(callers), 0);
        std::vector<std::thread> threads;
        threads.reserve(static_cast<std::size_t>(callers));
        for (int i = 0; i < callers; ++i) {
            threads.emplace_back([&, i] {
                hostmem::run_once(state, [&] {
                    ++runs;
                    done = true;
                });
                saw_it_done[static_cast<std::size_t>(i)] = done ? 1 : 0;
                state.leave();
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(runs, 1);
        for (int i = 0; i < callers; ++i) {
            EXPECT_TRUE(saw_it_done[static_cast<std::size_t>(i)]) << "caller " << i << " returned early";
        }
    }
}

TEST(RunOnce, LaterCallsDoNoWork) {
    std::atomic<int> state{hostmem::kOnceNotStarted};
    int runs = 0;
    for (int call = 0; call < 3; ++call) {
        hostmem::run_once(state, [&] { ++runs; });
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(state.load(), hostmem::kOnceDone);
}

}  // namespace
