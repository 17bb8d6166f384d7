// A DLL planted in a game's folder under the name of a system DLL, as a
// folder plugin loader is. When anything loads it, its attach leaves a
// mark file beside it, named after it ("version.dll.loaded"). It holds the
// pattern of the files a loader looks for, so that it looks like one.
// Built without the language runtime, so that loading it runs nothing but
// this.

#include <windows.h>

namespace {

__attribute__((used)) const char kLoaderPattern[] = "*.asi";

void leave_mark(HINSTANCE module) {
    wchar_t mark[MAX_PATH + 16];
    const DWORD length = GetModuleFileNameW(module, mark, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    lstrcatW(mark, L".loaded");
    HANDLE file = CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        leave_mark(module);
    }
    return TRUE;
}
