// Starts a host with the 64 KB block at 0x00740000 kept free for it, or
// with --game-base the block from 0x00400000 past the patch site:
//   foreign_site_launcher [--game-base] <host.exe> [arguments...]
// Under Wine a small program's start-up memory fills the addresses after
// its image, that block among them, before the program's main runs: first
// the main stack and the thread's kernel stack, then views of code-page
// tables and the like. Started suspended, the host has its stacks but not
// yet the rest; the launcher reserves the block in it, so that the rest
// goes elsewhere, and the host releases the block when it wants it. The
// host inherits the launcher's standard handles, so that its success or
// fault line is the test's, and its exit code becomes the launcher's.

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "foreign_site.h"
#include "tests/support/test_outcome.h"

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "foreign_site_launcher: %s (error %lu)\n", what, GetLastError());
    return 2;
}

// The command line after its first word (the launcher's own name, or an
// option), as it was given.
char* after_first_word(char* line) {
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
    test_outcome::report_faults();
    char* host_command = after_first_word(GetCommandLineA());
    std::uintptr_t block = foreign_site::kBlock;
    std::size_t block_size = foreign_site::kBlockSize;
    constexpr char kGameBaseOption[] = "--game-base";
    constexpr std::size_t kGameBaseLength = sizeof kGameBaseOption - 1;
    if (std::strncmp(host_command, kGameBaseOption, kGameBaseLength) == 0 &&
        std::strchr(" \t", host_command[kGameBaseLength]) != nullptr) {
        host_command = after_first_word(host_command);
        block = foreign_site::kGameBaseBlock;
        block_size = foreign_site::kGameBaseBlockSize;
    }
    if (*host_command == '\0') {
        std::fputs("usage: foreign_site_launcher [--game-base] <host.exe> [arguments...]\n", stderr);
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
    if (VirtualAllocEx(host.hProcess, reinterpret_cast<void*>(block), block_size, MEM_RESERVE,
                       PAGE_NOACCESS) != reinterpret_cast<void*>(block)) {
        code = fail("cannot reserve the block in the host");
        // The first allocation in the block's way.
        MEMORY_BASIC_INFORMATION held{};
        for (std::uintptr_t address = block; address < block + block_size; address += held.RegionSize) {
            if (VirtualQueryEx(host.hProcess, reinterpret_cast<void*>(address), &held, sizeof held) == 0) {
                break;
            }
            if (held.State != MEM_FREE) {
                std::fprintf(
                    stderr,
                    "foreign_site_launcher: the host's memory from 0x%08lX holds 0x%08lX (type 0x%lX)\n",
                    static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(held.AllocationBase)),
                    static_cast<unsigned long>(address), held.Type);
                break;
            }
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
