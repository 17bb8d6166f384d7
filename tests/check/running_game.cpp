/*
 * Runs a child process whose standard streams are pipes held by the test: the constructor starts
 * it and reads one line that tells its id and image range, and closing the input pipe tells it to
 * end. end() waits for that, kills the process if it takes too long, and keeps the answer for
 * later calls. memory_of() opens the process anew by the id, so two results, one taken before a
 * check and one after, can be compared while the process lives.
 */
#include "tests/check/running_game.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Bounds each wait in end() by itself: one for a normal end, another after a kill.
constexpr DWORD kPatienceMs = 60000;
constexpr std::uintptr_t kPatchSite = 0x00748745;
constexpr std::uint32_t kPageSize = 0x1000;

// The host's ready line, read to its end: a real event, with no guess of
// how long the start takes. Empty when the host ended before it.
std::string first_line(HANDLE in) {
    std::string line;
    char c = 0;
    DWORD got = 0;
    while (ReadFile(in, &c, 1, &got, nullptr) != 0 && got == 1 && c != '\n') {
        line += c;
    }
    return line;
}

}  // namespace

RunningGame::RunningGame(const std::wstring& program, const std::wstring& folder, bool keep_site_block_free,
                         HostState state) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE input = nullptr;
    HANDLE output_read = nullptr;
    HANDLE output = nullptr;
    CreatePipe(&input, &tell_end_, &inherited, 0);
    // Both ends of a pipe are created inheritable, so the test's own end is taken back out. If the
    // host inherited this write end, its standard input would stay open after the test closed its
    // handle, and the host would never end.
    SetHandleInformation(tell_end_, HANDLE_FLAG_INHERIT, 0);
    CreatePipe(&output_read, &output, &inherited, 0);
    SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    const std::vector<std::wstring> arguments = state == HostState::refusing
                                                    ? std::vector<std::wstring>{L"--refuse-reading"}
                                                    : std::vector<std::wstring>{};
    // The launcher gets the program's path alone, so `arguments` reaches only a host that is
    // started directly.
    std::wstring line = keep_site_block_free ? command_line(build_file("VASPERINE_LAUNCHER"), {program})
                                             : command_line(program, arguments);
    suspended_ = state == HostState::suspended;
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW | (suspended_ ? CREATE_SUSPENDED : 0), nullptr,
                                        folder.c_str(), &startup, &started_);
    // The host holds the pipes' other ends now: its standard input ends
    // when the test closes its end, or ends.
    CloseHandle(input);
    // With this copy left open, first_line() would wait forever on a host that ended without a
    // ready line.
    CloseHandle(output);
    descendants_.let_go();
    if (started != 0 && suspended_) {
        // A suspended host writes nothing, so reading the pipe here would block. Its image base
        // and size stay 0.
        id_ = started_.dwProcessId;
        ready_ = true;
    } else if (started != 0) {
        const std::string ready = first_line(output_read);
        unsigned long id = 0;
        unsigned long base = 0;
        unsigned long size = 0;
        int owns = 0;
        char* rest = nullptr;
        if (ready.rfind("ready ", 0) == 0) {
            // The id comes from the line, as started_ may be the launcher's. Each call goes on
            // where the last one stopped: "ready 000001A4 00400000 00012000 1" gives id 420, base
            // 0x00400000, size 0x12000 and owns 1. A missing number reads as 0.
            id = std::strtoul(ready.c_str() + 6, &rest, 16);
            base = std::strtoul(rest, &rest, 16);
            size = std::strtoul(rest, &rest, 16);
            owns = static_cast<int>(std::strtol(rest, &rest, 10));
            ready_ = id != 0;
        }
        id_ = static_cast<std::uint32_t>(id);
        image_base_ = static_cast<std::uint32_t>(base);
        image_size_ = static_cast<std::uint32_t>(size);
        owns_sites_ = owns == 1;
    }
    CloseHandle(output_read);
}

bool RunningGame::end() {
    if (ended_ || started_.hProcess == nullptr) {
        return ended_normally_;
    }
    ended_ = true;
    begin_end();
    DWORD code = 1;
    if (WaitForSingleObject(started_.hProcess, kPatienceMs) == WAIT_OBJECT_0) {
        ended_normally_ = GetExitCodeProcess(started_.hProcess, &code) != 0 && code == 0;
    } else {
        // Termination is only requested here, hence the second wait; ended_normally_ stays false.
        TerminateProcess(started_.hProcess, 1);
        WaitForSingleObject(started_.hProcess, kPatienceMs);
    }
    // Its console host, which holds the folder a little longer, too.
    descendants_.wait_until_gone();
    return ended_normally_;
}

void RunningGame::begin_end() {
    // A suspended host must run to see its input end. Both steps clear their mark, so end() may
    // follow this call.
    if (suspended_) {
        suspended_ = false;
        ResumeThread(started_.hThread);
    }
    if (tell_end_ != nullptr) {
        CloseHandle(tell_end_);
        tell_end_ = nullptr;
    }
}

RunningGame::~RunningGame() {
    end();
    // Still open only when no process was started, as end() then returns early.
    if (tell_end_ != nullptr) {
        CloseHandle(tell_end_);
    }
    if (started_.hProcess != nullptr) {
        CloseHandle(started_.hThread);
        CloseHandle(started_.hProcess);
    }
}

GameMemory memory_of(const RunningGame& game) {
    GameMemory memory{false, 0, 0};
    // The game lets others open it for no more than this.
    HANDLE process = OpenProcess(PROCESS_VM_READ | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, game.id());
    // A host that refuses to be read gives this same value each time, so two such results compare
    // equal.
    if (process == nullptr) {
        return memory;
    }
    SIZE_T got = 0;
    memory.site_readable = ReadProcessMemory(process, reinterpret_cast<const void*>(kPatchSite), &memory.site,
                                             sizeof memory.site, &got) != 0 &&
                           got == sizeof memory.site;
    // FNV-1a over every page, an unreadable one counted as such.
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    std::vector<std::uint8_t> page(kPageSize);
    // A size of 0x1001 takes two pages; a size of 0, as for a suspended host, takes none and
    // leaves the starting hash.
    for (std::uint32_t offset = 0; offset < game.image_size(); offset += kPageSize) {
        const bool read =
            ReadProcessMemory(process,
                              reinterpret_cast<const void*>(std::uintptr_t{game.image_base() + offset}),
                              page.data(), kPageSize, &got) != 0 &&
            got == kPageSize;
        if (!read) {
            // Overwrites whatever a failed read left in the buffer, so that the same unreadable
            // page adds the same bytes each time.
            page.assign(kPageSize, 0xEE);
        }
        for (const std::uint8_t value : page) {
            hash = (hash ^ value) * 0x100000001B3ULL;
        }
    }
    memory.image_checksum = hash;
    CloseHandle(process);
    return memory;
}
