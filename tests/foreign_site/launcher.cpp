// Starts a host with the 64 KB block at 0x00740000 kept free for it:
//   foreign_site_launcher <host.exe> [arguments...]
// Under Wine a small program's start-up memory fills the addresses after
// its image, that block among them, before the program's main runs: first
// the main stack and the thread's kernel stack, then views of code-page
// tables and the like. Started suspended, the host has its stacks but not
// yet the rest; the launcher reserves the block in it, so that the rest
// goes elsewhere, and the host releases the block when it wants it. The
// host inherits the launcher's standard handles and its exit code becomes
// the launcher's.

#include <windows.h>

#include <cstdio>

#include "foreign_site.h"

namespace {

using foreign_site::kBlock;
using foreign_site::kBlockSize;

int fail(const char* what) {
    std::fprintf(stderr, "foreign_site_launcher: %s (error %lu)\n", what, GetLastError());
    return 2;
}

// The command line after the launcher's own name, as it was given.
char* arguments_after_program_name(char* line) {
    const bool quoted = *line == '"';
    if (quoted) {
        ++line;
    }
    while (*line != '\0' && (quoted ? *line != '"' : *line != ' ' && *line != '\t')) {
        ++line;
    }
    if (quoted && *line == '"') {
        ++line;
    }
    while (*line == ' ' || *line == '\t') {
        ++line;
    }
    return line;
}

}  // namespace

int main() {
    char* host_command = arguments_after_program_name(GetCommandLineA());
    if (*host_command == '\0') {
        std::fputs("usage: foreign_site_launcher <host.exe> [arguments...]\n", stderr);
        return 2;
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION host{};
    std::fflush(stdout);
    std::fflush(stderr);
    if (CreateProcessA(nullptr, host_command, nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                       &startup, &host) == 0) {
        return fail("cannot start the host");
    }

    int code = 0;
    if (VirtualAllocEx(host.hProcess, reinterpret_cast<void*>(kBlock), kBlockSize, MEM_RESERVE,
                       PAGE_NOACCESS) != reinterpret_cast<void*>(kBlock)) {
        code = fail("cannot reserve the block at 0x00740000 in the host");
        MEMORY_BASIC_INFORMATION held{};
        if (VirtualQueryEx(host.hProcess, reinterpret_cast<void*>(kBlock), &held, sizeof held) != 0) {
            std::fprintf(
                stderr, "foreign_site_launcher: the host's memory from 0x%08lX holds it (type 0x%lX)\n",
                static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(held.AllocationBase)), held.Type);
        }
        TerminateProcess(host.hProcess, static_cast<UINT>(code));
    } else if (ResumeThread(host.hThread) == static_cast<DWORD>(-1)) {
        code = fail("cannot resume the host");
        TerminateProcess(host.hProcess, static_cast<UINT>(code));
    } else {
        DWORD exit_code = 0;
        WaitForSingleObject(host.hProcess, INFINITE);
        GetExitCodeProcess(host.hProcess, &exit_code);
        code = static_cast<int>(exit_code);
    }
    CloseHandle(host.hThread);
    CloseHandle(host.hProcess);
    return code;
}
