// The entry of a test program that runs on its own, not in a site host.

#include "test_outcome.h"
#include "test_run.h"

int main(int argc, char** argv) {
    test_outcome::report_faults();
    // Returning ends the process.
    return test_run::run_all_tests(argc, argv);
}
