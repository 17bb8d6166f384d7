// The test program of guard.fault_fails: the project's own entry for a test
// program (tests/support/test_main.cpp) with one case for each way a test
// program can end, chosen by --gtest_filter. Every case passes but
// CaseFails; a case that faults arranges for the fault to come after the
// last case has ended, where no case can see it, or after the success
// line itself.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Read at run time, so that the compiler cannot see the store below as the
// null write it is and put a trap in its place.
volatile std::uintptr_t g_nowhere = 0;

void write_to_nowhere() {
    *reinterpret_cast<volatile int*>(g_nowhere) = 1;
}

// Faults once the program's last case has ended and GoogleTest has written
// its own summary, "[  PASSED  ]" among it.
class FaultAtProgramEnd : public testing::EmptyTestEventListener {
    void OnTestProgramEnd(const testing::UnitTest& /*unit_test*/) override { write_to_nowhere(); }
};

TEST(Ending, Passes) {}

TEST(Ending, FaultsAfterGoogleTestSummary) {
    testing::UnitTest::GetInstance()->listeners().Append(new FaultAtProgramEnd);
}

// The C runtime calls atexit functions once main has returned, after the
// success line.
TEST(Ending, FaultsAfterSuccessLine) {
    ASSERT_EQ(std::atexit(write_to_nowhere), 0);
}

// Without the program's fault report, Wine reports the fault itself.
TEST(Ending, FaultsUnreported) {
    SetUnhandledExceptionFilter(nullptr);
    ASSERT_EQ(std::atexit(write_to_nowhere), 0);
}

// Ends the process with exit code 0 in the middle of the run.
TEST(Ending, EndsEarlyWithZero) {
    ExitProcess(0);
}

TEST(Ending, CaseFails) {
    ADD_FAILURE() << "this case fails on purpose";
}

}  // namespace
