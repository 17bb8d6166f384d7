#include "test_outcome.h"

#include <windows.h>

#include <cstdint>

#include "samplehost/console.h"

namespace test_outcome {
namespace {

// Runs on the faulting thread, in whatever state the fault left the
// process, so it takes no lock and uses neither the heap nor the C
// runtime. TerminateProcess ends the process without the DLL detach work
// that ExitProcess would still do.
LONG WINAPI end_on_fault(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    console::write(kFaultLine);
    console::write(", unhandled exception 0x");
    console::write_hex(record.ExceptionCode, 8);
    console::write(" at 0x");
    console::write_hex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress)),
                       8);
    console::write("\n");
    TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void report_faults() {
    SetUnhandledExceptionFilter(end_on_fault);
}

void report_passed() {
    console::write(kPassedLine);
    console::write("\n");
}

}  // namespace test_outcome
