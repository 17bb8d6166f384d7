// A plugin loader of the kind that sits in a game's folder: a DLL that the
// game imports, which on its own process attach loads every *.asi file of
// the current directory, and built with ASI_LOADER_ALSO_IN_SCRIPTS those of
// its scripts\ folder too. It does so as such loaders do: under the loader
// lock, on the main thread, before the game's main runs, by file name, and
// never unloading what it loaded. It loads nothing else.

#include "asi_loader.h"

#include <windows.h>

namespace {

int g_plugins_loaded = 0;

// Loads the *.asi files of `folder`, "" for the current directory or a
// subfolder's name with its backslash, by their path from there.
void load_plugins_in(const char* folder) {
    char path[MAX_PATH];
    lstrcpynA(path, folder, MAX_PATH - 6);
    const int folder_length = lstrlenA(path);
    lstrcatA(path, "*.asi");
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        path[folder_length] = '\0';
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            folder_length + lstrlenA(entry.cFileName) < MAX_PATH &&
            lstrcatA(path, entry.cFileName) != nullptr && LoadLibraryA(path) != nullptr) {
            ++g_plugins_loaded;
        }
    } while (FindNextFileA(search, &entry) != 0);
    FindClose(search);
}

void load_plugins() {
    load_plugins_in("");
#ifdef ASI_LOADER_ALSO_IN_SCRIPTS
    load_plugins_in("scripts\\");
#endif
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
