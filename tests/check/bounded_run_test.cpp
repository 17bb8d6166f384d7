// Every run of the check that a test starts ends within its patience and
// a grace, whatever the check does: a stand-in that never ends, and one
// that ends but leaves its output open in a program that it started, as
// the pipe and the output file that the tests read it through.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/check/check_process.h"
#include "tests/check/scratch_folder.h"
#include "tests/check/watched_process.h"

namespace {

constexpr DWORD kPatienceMs = 2000;
// What the machine may add to a bound run: starting it, ending it.
constexpr DWORD kSlackMs = 5000;

// Ends the program that holds the output, whose process id it printed.
void end_holder(const std::string& output) {
    const std::size_t at = output.find("holder ");
    if (at == std::string::npos) {
        return;
    }
    HANDLE holder = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, std::stoul(output.substr(at + 7)));
    if (holder != nullptr) {
        TerminateProcess(holder, 1);
        WaitForSingleObject(holder, kEndingGraceMs);
        CloseHandle(holder);
    }
}

TEST(BoundedRun, ACheckThatNeverEndsOrLeavesItsOutputOpenHoldsNoTestUp) {
    const std::wstring stuck = build_file("VASPERINE_STUCK_CHECK");
    ASSERT_FALSE(stuck.empty()) << "VASPERINE_STUCK_CHECK is not set";
    struct Case {
        const wchar_t* mode;
        bool watched;  // run as the mutation test runs the check, else through a pipe
        bool ends;
    };
    const Case cases[] = {
        {L"never-ends", false, false},
        {L"leaves-output-open", false, true},
        {L"never-ends", true, false},
        {L"leaves-output-open", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.watched ? "watched, " : "through a pipe, ") + utf8(c.mode));
        const ScratchFolder folder(L"vasperine-bounded");
        const DWORD began = GetTickCount();
        std::string output;
        bool ended = false;
        if (c.watched) {
            const WatchedRun run =
                run_watched(stuck, {c.mode}, folder.path(), folder.file(L"output.txt"), kPatienceMs);
            output = run.output;
            ended = run.ended;
        } else {
            const Finished run = run_program(stuck, {c.mode}, folder.path(), CapturedBy::pipe, kPatienceMs);
            output = run.output;
            ended = run.ended;
        }
        const DWORD took = GetTickCount() - began;
        end_holder(output);
        EXPECT_LT(took, kPatienceMs + kEndingGraceMs + kSlackMs);
        EXPECT_EQ(ended, c.ends);
        EXPECT_NE(output.find("stuck check: " + utf8(c.mode)), std::string::npos) << output;
    }
}

}  // namespace
