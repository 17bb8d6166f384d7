// The entry that site_host calls in a test DLL. The host reports faults.

#include "test_run.h"

extern "C" __declspec(dllexport) int site_main(int argc, char** argv) {
    // The host ends the process when this returns.
    return test_run::run_all_tests(argc, argv);
}
