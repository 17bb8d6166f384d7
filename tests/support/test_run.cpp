#include "test_run.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "started_threads.h"
#include "test_outcome.h"

namespace test_run {

int run_all_tests(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    started_threads::wait_until_started();
    const bool passed = result == 0 && testing::UnitTest::GetInstance()->test_to_run_count() > 0;
    if (passed) {
        // After GoogleTest's own lines, which go through the C runtime.
        std::fflush(stdout);
        test_outcome::report_passed();
    }
    return passed ? 0 : 1;
}

}  // namespace test_run
