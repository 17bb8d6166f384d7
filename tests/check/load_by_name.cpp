// Loads each DLL named on its command line by its name alone, as a game's
// program loads a system DLL, so that the platform's search picks the
// file. Exits with the count of those that did not load.

#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    int not_loaded = 0;
    for (int i = 1; i < argc; ++i) {
        if (LoadLibraryW(argv[i]) == nullptr) {
            ++not_loaded;
        }
    }
    return not_loaded;
}
