// Runs a test or benchmark DLL inside a host image that owns the plugin's
// fixed sites:
//   site_host <program.dll> [arguments...]
// The DLL exports `site_main`, which gets the remaining arguments and
// returns the process exit code.

#include <windows.h>

#include "samplehost/host_sites.h"

namespace {

using SiteMain = int (*)(int argc, char** argv);

int fail(const char* message) {
    DWORD written = 0;
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    WriteFile(err, message, static_cast<DWORD>(lstrlenA(message)), &written, nullptr);
    WriteFile(err, "\n", 1, &written, nullptr);
    return 2;
}

// A crash anywhere in the process ends it at once with the exception code,
// so that the test fails rather than waiting on a debugger.
LONG WINAPI exit_on_crash(EXCEPTION_POINTERS* exception) {
    fail("site_host: unhandled exception, ending the process");
    ExitProcess(exception->ExceptionRecord->ExceptionCode);
}

}  // namespace

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(exit_on_crash);
    if (argc < 2) {
        return fail("usage: site_host <program.dll> [arguments...]");
    }
    if (!host_sites::owned_by_image()) {
        return fail("site_host: the fixed sites are not inside the host's site area");
    }
    if (!host_sites::protect_patch_site_as_code()) {
        return fail("site_host: cannot set the protection of the patch site");
    }
    HMODULE program = LoadLibraryA(argv[1]);
    if (program == nullptr) {
        return fail("site_host: cannot load the DLL");
    }
    auto run = reinterpret_cast<SiteMain>(reinterpret_cast<void*>(GetProcAddress(program, "site_main")));
    if (run == nullptr) {
        return fail("site_host: the DLL has no site_main");
    }
    // argv[1] becomes the program's name.
    return run(argc - 1, argv + 1);
}
