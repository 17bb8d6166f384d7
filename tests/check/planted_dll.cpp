// A DLL planted in a game's folder under the name of a system DLL, as a
// folder plugin loader is. When anything loads it, its attach leaves a
// mark file beside it, named after it ("version.dll.loaded"); then, as a
// loader does to hand the game's calls on, it loads the system's DLL of its
// name from the system folder, and when that loads too, leaves a second
// mark ("version.dll.builtin"). It holds the
// pattern of the small loader of the working folder, so that it is one.
// Built without the language runtime, so that loading it runs nothing but
// this.

#include <windows.h>

namespace {

__attribute__((used)) const char kLoaderPattern[] = ".\\*.asi";

void leave_mark(HINSTANCE module, const wchar_t* suffix) {
    wchar_t mark[MAX_PATH + 16];
    const DWORD length = GetModuleFileNameW(module, mark, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    lstrcatW(mark, suffix);
    HANDLE file = CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
}

// Loads the DLL of this one's name from the system folder, as a loader
// does; true when one other than this one loaded.
bool system_dll_loads(HINSTANCE module) {
    wchar_t own[MAX_PATH];
    wchar_t path[MAX_PATH * 2];
    const DWORD own_length = GetModuleFileNameW(module, own, MAX_PATH);
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (own_length == 0 || own_length >= MAX_PATH || length == 0 || length >= MAX_PATH) {
        return false;
    }
    const wchar_t* name = own;
    for (const wchar_t* c = own; *c != 0; ++c) {
        if (*c == L'\\' || *c == L'/') {
            name = c + 1;
        }
    }
    lstrcatW(path, L"\\");
    lstrcatW(path, name);
    const HMODULE system = LoadLibraryW(path);
    return system != nullptr && system != module;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        leave_mark(module, L".loaded");
        if (system_dll_loads(module)) {
            leave_mark(module, L".builtin");
        }
    }
    return TRUE;
}
