/*
 * Loads a DLL into the host process and hands control to its entry function, with fault reporting
 * in place before any of the DLL's code runs.
 */
#include "site_runner.h"

#include <windows.h>

#include "tests/support/test_outcome.h"

namespace site_runner {
namespace {

using SiteMain = int (*)(int argc, char** argv);

}  // namespace

int fail(const char* message) {
    DWORD written = 0;
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    WriteFile(err, message, static_cast<DWORD>(lstrlenA(message)), &written, nullptr);
    WriteFile(err, "\n", 1, &written, nullptr);
    return 2;
}

int run(int argc, char** argv) {
    test_outcome::report_faults();
    if (argc < 2) {
        return fail("usage: <host> <program.dll> [arguments...]");
    }
    HMODULE program = LoadLibraryA(argv[1]);
    if (program == nullptr) {
        return fail("cannot load the DLL");
    }
    auto run_program =
        reinterpret_cast<SiteMain>(reinterpret_cast<void*>(GetProcAddress(program, "site_main")));
    if (run_program == nullptr) {
        return fail("the DLL has no site_main");
    }
    // Dropping the host's own name turns `host a.dll -x`, argc 3, into argc 2 with a.dll as
    // argv[0].
    return run_program(argc - 1, argv + 1);
}

}  // namespace site_runner
