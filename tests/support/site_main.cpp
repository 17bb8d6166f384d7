// The entry that site_host calls in a test DLL.

#include <gtest/gtest.h>

extern "C" __declspec(dllexport) int site_main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
