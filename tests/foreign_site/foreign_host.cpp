// A host that does not own the plugin's patch site: a small program at
// 0x00400000 whose image ends long before 0x00748745. It runs a test DLL:
//   foreign_host <program.dll> [arguments...]
// The DLL exports `site_main`, which gets the remaining arguments and
// returns the process exit code. The tests live in the DLL so that the host
// image stays this small whatever they link: under Wine the main stack and
// the thread's kernel stack follow the image, and a small image keeps both
// clear of the block at 0x00740000 that the placed scenarios use.

#include <windows.h>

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
    fail("foreign_host: unhandled exception, ending the process");
    ExitProcess(exception->ExceptionRecord->ExceptionCode);
}

}  // namespace

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(exit_on_crash);
    if (argc < 2) {
        return fail("usage: foreign_host <program.dll> [arguments...]");
    }
    HMODULE program = LoadLibraryA(argv[1]);
    if (program == nullptr) {
        return fail("foreign_host: cannot load the DLL");
    }
    auto run = reinterpret_cast<SiteMain>(reinterpret_cast<void*>(GetProcAddress(program, "site_main")));
    if (run == nullptr) {
        return fail("foreign_host: the DLL has no site_main");
    }
    // argv[1] becomes the program's name.
    return run(argc - 1, argv + 1);
}
