// The entry of a test program that runs on its own, not in a site host.

#include <gtest/gtest.h>

#include "started_threads.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Returning ends the process.
    started_threads::wait_until_started();
    return result;
}
