#include "check_process.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "tests/check/scratch_folder.h"

namespace {

constexpr DWORD kPollMs = 5;
constexpr DWORD kPipeWithoutWaitBytes = 1024;
// Every run that a test program starts ends within this time of the
// program's start, whatever the run does: well below CTest's limit of
// 300 s for the program, so that a run that never ends, or output that is
// never closed, fails the test that started it, not CTest's limit.
constexpr DWORD kProgramBoundMs = 240000;
const DWORD kProgramStarted = GetTickCount();
// Under Wine, the Unix device that takes no byte: every write to it fails
// as on a full disk.
const wchar_t* const kFullDevice = L"Z:\\dev\\full";

DWORD left_of(DWORD began, DWORD patience_ms) {
    const DWORD spent = GetTickCount() - began;
    return spent < patience_ms ? patience_ms - spent : 0;
}

// Reads the pipe until its last write end closes, or until `patience_ms`
// from `began` have passed: the program, or one that it started, may hold
// its output open for ever.
std::string drain(HANDLE in, DWORD began, DWORD patience_ms) {
    std::string output;
    char buffer[4096];
    for (;;) {
        DWORD available = 0;
        if (PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) == 0) {
            return output;
        }
        if (available == 0) {
            if (left_of(began, patience_ms) == 0) {
                return output;
            }
            Sleep(kPollMs);
            continue;
        }
        DWORD read = 0;
        if (ReadFile(in, buffer, std::min<DWORD>(available, sizeof buffer), &read, nullptr) == 0 ||
            read == 0) {
            return output;
        }
        output.append(buffer, read);
    }
}

}  // namespace

HeldByDescendants::HeldByDescendants() {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    CreatePipe(&watched_, &held_, &inherited, 0);
    // Only the write end may pass to children; the read end stays with the test, which watches it.
    SetHandleInformation(watched_, HANDLE_FLAG_INHERIT, 0);
}

HeldByDescendants::~HeldByDescendants() {
    let_go();
    CloseHandle(watched_);
}

void HeldByDescendants::let_go() {
    // Clearing the handle makes a second call harmless: the destructor calls this again after an
    // explicit let_go().
    if (held_ != nullptr) {
        CloseHandle(held_);
        held_ = nullptr;
    }
}

void HeldByDescendants::wait_until_gone(unsigned long patience_ms) const {
    const DWORD began = GetTickCount();
    const DWORD patience = bounded_patience(patience_ms);
    // Nothing is written to the pipe: it stays readable until its last
    // write end closes.
    while (PeekNamedPipe(watched_, nullptr, 0, nullptr, nullptr, nullptr) != 0 &&
           left_of(began, patience) != 0) {
        Sleep(kPollMs);
    }
}

unsigned long bounded_patience(unsigned long wanted_ms) {
    return std::min<DWORD>(wanted_ms, left_of(kProgramStarted, kProgramBoundMs));
}

std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring& argument : arguments) {
        line += L" \"" + argument + L"\"";
    }
    return line;
}

Finished run_program(const std::wstring& program, const std::vector<std::wstring>& arguments,
                     const std::wstring& current_folder, CapturedBy captured_by, unsigned long patience_ms) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    const std::wstring capture_file = current_folder + L"\\captured-output.txt";
    switch (captured_by) {
        case CapturedBy::pipe:
        case CapturedBy::closed_pipe:
            CreatePipe(&read_end, &write_end, &inherited, 0);
            SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
            if (captured_by == CapturedBy::closed_pipe) {
                CloseHandle(read_end);
                read_end = nullptr;
            }
            break;
        case CapturedBy::pipe_without_wait: {
            const std::wstring name = L"\\\\.\\pipe\\vasperine-check-" +
                                      std::to_wstring(GetCurrentProcessId()) + L"-" +
                                      std::to_wstring(GetTickCount());
            read_end = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 0,
                                        kPipeWithoutWaitBytes, 0, nullptr);
            write_end = CreateFileW(name.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, &inherited,
                                    OPEN_EXISTING, 0, nullptr);
            DWORD mode = PIPE_NOWAIT;
            SetNamedPipeHandleState(write_end, &mode, nullptr, nullptr);
            break;
        }
        case CapturedBy::file:
            write_end = CreateFileW(capture_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                    CREATE_ALWAYS, 0, nullptr);
            break;
        case CapturedBy::full_disk:
            write_end = CreateFileW(kFullDevice, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherited, OPEN_EXISTING, 0, nullptr);
            break;
        case CapturedBy::closed_handle:
            // A handle's value that names nothing in the program, as a
            // closed one does: far above those a new process has open.
            write_end = reinterpret_cast<HANDLE>(std::uintptr_t{0x00FFFFFC});
            break;
    }
    HANDLE nothing_to_read = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                         OPEN_EXISTING, 0, nullptr);
    HeldByDescendants descendants;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing_to_read;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    PROCESS_INFORMATION process{};
    std::wstring line = command_line(program, arguments);
    // A new console without a window: the program is alone on it, as
    // after a double-click, whatever console the tests run on.
    const BOOL started =
        CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       current_folder.c_str(), &startup, &process);
    const DWORD start_error = GetLastError();
    if (captured_by != CapturedBy::closed_handle) {
        CloseHandle(write_end);
    }
    CloseHandle(nothing_to_read);
    descendants.let_go();

    Finished finished{"", 0, false};
    if (started == 0) {
        finished.output = "cannot start the program, error " + std::to_string(start_error);
    } else {
        const DWORD began = GetTickCount();
        const DWORD patience = bounded_patience(patience_ms);
        // A pipe that takes without waiting only what fits is read once the
        // program has ended, so that what it could not take stays lost.
        if (read_end != nullptr && captured_by != CapturedBy::pipe_without_wait) {
            finished.output = drain(read_end, began, patience);
        }
        finished.ended = WaitForSingleObject(process.hProcess, left_of(began, patience)) == WAIT_OBJECT_0;
        if (captured_by == CapturedBy::pipe_without_wait) {
            finished.output = drain(read_end, began, patience);
        }
        if (!finished.ended) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, kEndingGraceMs);
        }
        GetExitCodeProcess(process.hProcess, &finished.exit_code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        descendants.wait_until_gone(left_of(began, patience) + kEndingGraceMs);
    }
    if (read_end != nullptr) {
        CloseHandle(read_end);
    }
    if (captured_by == CapturedBy::file) {
        const std::vector<std::uint8_t> bytes = read_file(capture_file);
        finished.output.assign(bytes.begin(), bytes.end());
        DeleteFileW(capture_file.c_str());
    }
    return finished;
}

bool has_full_disk_device() {
    HANDLE device = CreateFileW(kFullDevice, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(device);
    return true;
}

std::wstring build_file(const char* variable) {
    const char* value = std::getenv(variable);
    const std::wstring named = from_utf8(value != nullptr ? value : "");
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(named.c_str(), MAX_PATH, full, nullptr);
    // When the buffer is too small, the returned length is the size needed, not below MAX_PATH,
    // and the name is returned as given. Full paths matter because programs are run in other
    // current folders.
    return length != 0 && length < MAX_PATH ? std::wstring(full, length) : named;
}

std::vector<std::string> output_lines(const std::string& output, const std::string& line_end) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find(line_end, start)) != std::string::npos;
         start = end + line_end.size()) {
        lines.push_back(output.substr(start, end - start));
    }
    // Text after the last line end is marked, so that a missing one shows in comparisons: with
    // "\n", "a\n\nb" gives "a", "" and "b <no line end>".
    if (start < output.size()) {
        lines.push_back(output.substr(start) + " <no line end>");
    }
    return lines;
}

namespace {

const std::string kDetailsHeading = "Details (paste all of this when you ask for help):";

bool is_answer_heading(const std::string& line) {
    return line.rfind("vasperine-check ", 0) == 0 && line.find(" in ") != std::string::npos;
}

}  // namespace

std::vector<std::string> details_lines(const std::string& output, const std::string& line_end) {
    std::vector<std::string> lines = output_lines(output, line_end);
    const auto heading = std::find_if(lines.begin(), lines.end(), is_answer_heading);
    const auto details = std::find(heading, lines.end(), kDetailsHeading);
    if (heading == lines.end() || details == lines.end()) {
        return lines;
    }
    std::vector<std::string> kept(lines.begin(), heading);
    kept.insert(kept.end(), details + 1, lines.end());
    return kept;
}

std::vector<std::string> answer_part(const std::string& output, const std::string& line_end) {
    const std::vector<std::string> lines = output_lines(output, line_end);
    const auto end = std::find(lines.begin(), lines.end(), std::string());
    return {lines.begin(), end};
}
