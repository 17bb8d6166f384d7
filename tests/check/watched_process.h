#pragma once

// Runs a program with the test as its debugger, its standard output and
// error going into a file. A fault that no handler of the program takes
// ends it at once and is told with its addresses. Left to itself, a
// faulting program starts the platform's own debugger, which takes a
// second or more and, on a loaded machine, now and then never comes up,
// leaving the program waiting for it for ever.

#include <cstdint>
#include <string>
#include <vector>

struct WatchedRun {
    std::string output;  // as the program wrote it
    bool started;
    unsigned long exit_code;
    bool ended;  // false when it was still running when its patience ran out, and was ended
    bool faulted;
    unsigned long fault_code;              // the exception's code, such as 0xC0000005
    std::uint32_t fault_address;           // the instruction that faulted
    std::uint32_t fault_access;            // for an access violation: 0 read, 1 write, 8 execute
    std::uint32_t fault_accessed_address;  // for an access violation: the address it touched
};

// Runs `program` for `patience_ms` at most, then ends it; the run takes no
// longer than that and kEndingGraceMs, whatever the program does. A run that
// cannot be started, or whose output cannot be read, is not `started`,
// with the reason in `output`.
WatchedRun run_watched(const std::wstring& program, const std::vector<std::wstring>& arguments,
                       const std::wstring& current_folder, const std::wstring& output_file,
                       unsigned long patience_ms);
