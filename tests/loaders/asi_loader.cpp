// A plugin loader of the kind that sits in a game's folder: a DLL that the
// game imports, which on its own process attach loads every *.asi file of
// the current directory. It does so as such loaders do: under the loader
// lock, on the main thread, before the game's main runs, by file name, and
// never unloading what it loaded. It loads nothing else.

#include "asi_loader.h"

#include <windows.h>

namespace {

int g_plugins_loaded = 0;

void load_plugins() {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA("*.asi", &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            LoadLibraryA(entry.cFileName) != nullptr) {
            ++g_plugins_loaded;
        }
    } while (FindNextFileA(search, &entry) != 0);
    FindClose(search);
}

}  // namespace

int asi_loader_plugins_loaded() {
    return g_plugins_loaded;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        load_plugins();
    }
    return TRUE;
}
