#pragma once

// Runs a test or benchmark DLL inside the calling host process:
//   <host> <program.dll> [arguments...]
// The DLL exports `site_main`, which gets the remaining arguments (the
// DLL's path as the program's name) and returns the process exit code.

namespace site_runner {

// Writes `message` and a line end to standard error and gives the exit code
// of a host that could not run its DLL.
int fail(const char* message);

// Makes a crash anywhere in the process end it at once with the fault line
// (test_outcome.h), so that a test fails rather than waits on a debugger;
// then loads the DLL named by argv[1] and returns what its site_main
// returns.
int run(int argc, char** argv);

}  // namespace site_runner
