#include "watched_process.h"

#include <windows.h>

#include "tests/check/check_process.h"
#include "tests/check/scratch_folder.h"

namespace {

// How long an ended program is given to report its exit.
constexpr DWORD kExitPatienceMs = kEndingGraceMs;

bool start(const std::wstring& program, const std::vector<std::wstring>& arguments,
           const std::wstring& current_folder, const std::wstring& output_file,
           PROCESS_INFORMATION& process) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE out = CreateFileW(output_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                             0, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        return false;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = out;
    std::wstring line = command_line(program, arguments);
    const BOOL started =
        CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                       current_folder.c_str(), &startup, &process);
    CloseHandle(out);
    return started != 0;
}

void close_file_handle(HANDLE file) {
    if (file != nullptr && file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
}

// Takes the program's debug events until it has exited. Exceptions go to
// the program's own handlers first; one that none of them takes comes
// back as a second chance, which ends the program. The time is checked at
// every event, not only when none comes: a program that maps files sends
// one for each, so that a slow run or one caught in a loop of exceptions
// would otherwise never run out of patience.
void watch(const PROCESS_INFORMATION& process, DWORD patience_ms, WatchedRun& run) {
    const DWORD started = GetTickCount();
    bool initial_breakpoint_seen = false;
    bool ending = false;
    for (;;) {
        const DWORD waited = GetTickCount() - started;
        const DWORD patience = ending ? patience_ms + kExitPatienceMs : patience_ms;
        DEBUG_EVENT event{};
        if (waited >= patience || WaitForDebugEvent(&event, patience - waited) == 0) {
            if (ending) {
                DebugActiveProcessStop(process.dwProcessId);
                return;
            }
            run.ended = false;
            ending = true;
            TerminateProcess(process.hProcess, 1);
            continue;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                close_file_handle(event.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                close_file_handle(event.u.LoadDll.hFile);
                break;
            case EXCEPTION_DEBUG_EVENT: {
                const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
                if (event.u.Exception.dwFirstChance != 0) {
                    // The loader's breakpoint as the program starts is the
                    // debugger's to take.
                    const bool initial =
                        record.ExceptionCode == EXCEPTION_BREAKPOINT && !initial_breakpoint_seen;
                    initial_breakpoint_seen = initial_breakpoint_seen || initial;
                    status = initial ? DBG_CONTINUE : DBG_EXCEPTION_NOT_HANDLED;
                } else if (!run.faulted) {
                    run.faulted = true;
                    run.fault_code = record.ExceptionCode;
                    run.fault_address =
                        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress));
                    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
                        run.fault_access = static_cast<std::uint32_t>(record.ExceptionInformation[0]);
                        run.fault_accessed_address =
                            static_cast<std::uint32_t>(record.ExceptionInformation[1]);
                    }
                    ending = true;
                    TerminateProcess(process.hProcess, record.ExceptionCode);
                }
                break;
            }
            case EXIT_PROCESS_DEBUG_EVENT:
                run.exit_code = event.u.ExitProcess.dwExitCode;
                ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
                return;
            default:
                break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
}

}  // namespace

WatchedRun run_watched(const std::wstring& program, const std::vector<std::wstring>& arguments,
                       const std::wstring& current_folder, const std::wstring& output_file,
                       unsigned long patience_ms) {
    WatchedRun run{"", true, 0, true, false, 0, 0, 0, 0};
    const DWORD began = GetTickCount();
    patience_ms = bounded_patience(patience_ms);
    const auto grace_left = [&] {
        const DWORD spent = GetTickCount() - began;
        return spent < patience_ms + kEndingGraceMs ? patience_ms + kEndingGraceMs - spent : 0;
    };
    PROCESS_INFORMATION process{};
    HeldByDescendants descendants;
    if (!start(program, arguments, current_folder, output_file, process)) {
        run.output = "cannot start the program, error " + std::to_string(GetLastError());
        run.started = false;
        return run;
    }
    descendants.let_go();
    watch(process, patience_ms, run);
    // An ended program may still be going, and what inherited its handles
    // may hold its output file a little longer: its output is read once
    // they have all let go of it, or once its grace has run out; the whole
    // run takes no longer than its patience and that grace.
    WaitForSingleObject(process.hProcess, grace_left());
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    descendants.wait_until_gone(grace_left());
    HANDLE output = CreateFileW(output_file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        run.output = "cannot read the program's output, error " + std::to_string(GetLastError());
        run.started = false;
        return run;
    }
    // Through this handle, which shares the file with a writer: one that
    // the program started may hold it still.
    run.output.resize(GetFileSize(output, nullptr));
    DWORD read = 0;
    ReadFile(output, run.output.data(), static_cast<DWORD>(run.output.size()), &read, nullptr);
    run.output.resize(read);
    CloseHandle(output);
    return run;
}
