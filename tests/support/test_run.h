#pragma once

// The body that the entries of the test programs share, in a program of
// its own (test_main.cpp) or in a DLL that a site host runs
// (site_main.cpp).

namespace test_run {

// Runs the GoogleTest cases that the arguments select, then waits until no
// thread of the process is still starting. Writes the success line last,
// when at least one case ran and every case passed, so that a filter that
// selects nothing fails too. Gives the process exit code.
int run_all_tests(int argc, char** argv);

}  // namespace test_run
