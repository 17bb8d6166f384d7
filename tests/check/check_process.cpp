#include "check_process.h"

#include <windows.h>

#include <cstdlib>

#include "tests/check/scratch_folder.h"

namespace {

constexpr DWORD kPatienceMs = 60000;

std::string drain(HANDLE in) {
    std::string output;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(in, buffer, sizeof buffer, &read, nullptr) != 0 && read != 0) {
        output.append(buffer, read);
    }
    return output;
}

}  // namespace

std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring& argument : arguments) {
        line += L" \"" + argument + L"\"";
    }
    return line;
}

Finished run_program(const std::wstring& program, const std::vector<std::wstring>& arguments,
                     const std::wstring& current_folder, CapturedBy captured_by) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    const std::wstring capture_file = current_folder + L"\\captured-output.txt";
    if (captured_by == CapturedBy::pipe) {
        CreatePipe(&read_end, &write_end, &inherited, 0);
        SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    } else {
        // Read back through this very handle: under Wine the program's
        // console host inherits the program's handles, and may hold the
        // file open a little after the program has ended.
        write_end = CreateFileW(capture_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                                CREATE_ALWAYS, 0, nullptr);
        read_end = write_end;
    }
    HANDLE nothing_to_read = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                         OPEN_EXISTING, 0, nullptr);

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
    CloseHandle(nothing_to_read);
    if (captured_by == CapturedBy::pipe) {
        CloseHandle(write_end);
    }

    Finished finished{"", 0, false};
    if (started == 0) {
        finished.output = "cannot start the program, error " + std::to_string(start_error);
    } else {
        if (captured_by == CapturedBy::pipe) {
            finished.output = drain(read_end);
        }
        finished.ended = WaitForSingleObject(process.hProcess, kPatienceMs) == WAIT_OBJECT_0;
        if (!finished.ended) {
            TerminateProcess(process.hProcess, 1);
        }
        GetExitCodeProcess(process.hProcess, &finished.exit_code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (captured_by == CapturedBy::file) {
            SetFilePointer(read_end, 0, nullptr, FILE_BEGIN);
            finished.output = drain(read_end);
        }
    }
    CloseHandle(read_end);
    if (captured_by == CapturedBy::file) {
        DeleteFileW(capture_file.c_str());
    }
    return finished;
}

std::wstring build_file(const char* variable) {
    const char* value = std::getenv(variable);
    const std::wstring named = from_utf8(value != nullptr ? value : "");
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(named.c_str(), MAX_PATH, full, nullptr);
    return length != 0 && length < MAX_PATH ? std::wstring(full, length) : named;
}

std::vector<std::string> output_lines(const std::string& output, const std::string& line_end) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find(line_end, start)) != std::string::npos;
         start = end + line_end.size()) {
        lines.push_back(output.substr(start, end - start));
    }
    if (start < output.size()) {
        lines.push_back(output.substr(start) + " <no line end>");
    }
    return lines;
}
