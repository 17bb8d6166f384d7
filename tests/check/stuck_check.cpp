// A stand-in for a check gone wrong in the ways that would hold a test up:
// it prints a line, then never ends (never-ends), or ends and leaves its
// output open in a program that it started (leaves-output-open), which
// prints its process id and holds the output for a minute (holds-output).
// Run as: stuck_check <mode>

#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::wstring mode = argv[1];
    std::printf("stuck check: %ls\r\n", mode.c_str());
    std::fflush(stdout);
    if (mode == L"never-ends") {
        Sleep(INFINITE);
    } else if (mode == L"holds-output") {
        std::printf("holder %lu\r\n", GetCurrentProcessId());
        std::fflush(stdout);
        Sleep(60000);
    } else if (mode == L"leaves-output-open") {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(self) + L"\" holds-output";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                           &process) == 0) {
            return 1;
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return 0;
}
