// The entry that site_host calls in a test DLL.

#include <gtest/gtest.h>

#include "started_threads.h"

extern "C" __declspec(dllexport) int site_main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The host ends the process when this returns.
    started_threads::wait_until_started();
    return result;
}
