/*
 * Opens one inheritable output file for the runner's lifetime and, for each run, starts a program
 * that writes to it, waits for its end and takes the clock on both sides. Children inherit the
 * same handle and with it its file position, so one run's output follows the last one's. run()
 * does not look at ready(), so the caller has to.
 */
#include "bench/timed_run.h"

#include <windows.h>

#include "bench/clock.h"

namespace bench {

ProgramRunner::ProgramRunner(const std::wstring& output_path) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    output_ = CreateFileW(output_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
}

ProgramRunner::~ProgramRunner() {
    if (ready()) {
        CloseHandle(output_);
    }
}

bool ProgramRunner::ready() const {
    return output_ != INVALID_HANDLE_VALUE;
}

FinishedRun ProgramRunner::run(const std::wstring& command_line, const std::wstring& folder) const {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output_;
    startup.hStdError = output_;
    // CreateProcessW may write into the command line it is given, so it gets a copy.
    std::wstring writable_command_line = command_line;
    PROCESS_INFORMATION process{};

    const double start = now_us();
    if (CreateProcessW(nullptr, writable_command_line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                       nullptr, folder.c_str(), &startup, &process) == 0) {
        return {false, 0, 0};
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    const double end = now_us();

    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // A difference of 2500 between the readings gives 2.5 milliseconds.
    return {true, exit_code, (end - start) / 1000};
}

}  // namespace bench
