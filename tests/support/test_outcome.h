#pragma once

// How a test program tells CTest that it ended well, or that it crashed.
//
// A test under Wine passes only on the success line, which the program
// writes as its last act, and fails on the fault line. The exit code alone
// cannot be trusted there: a process that faults with no handler of its
// own ends with whatever code Wine's debugger leaves it, now and then 0.
// Both lines go to standard output in plain writes, without the C runtime,
// so that a crashed process can still write one and the site hosts, whose
// code must stay small, can use them.

namespace test_outcome {

// The starts of the two lines, which the expressions of
// vasperine_wine_test in tests/CMakeLists.txt look for.
constexpr char kPassedLine[] = "test program: PASSED";
constexpr char kFaultLine[] = "test program: FAULT";

// Makes a crash anywhere in the process, on any thread, write the fault
// line with the exception's code and address and end the process at once
// with that code, rather than wait on a debugger.
void report_faults();

// Writes the success line. A test program calls it last, once every check
// has passed and nothing of its own is still running.
void report_passed();

}  // namespace test_outcome
