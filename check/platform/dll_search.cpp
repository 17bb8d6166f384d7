#include "check/platform/dll_search.h"

#include <windows.h>

#include "check/platform/system_function.h"

namespace check {

void search_dlls_in_system_folder_only() {
    // Looked up at run time: Windows 7 without its update lacks it, and a
    // program that imports it would not start there.
    using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
    const auto set_default_dll_directories =
        system_function<SetDefaultDllDirectoriesCall>(L"kernel32.dll", "SetDefaultDllDirectories");
    if (set_default_dll_directories == nullptr ||
        set_default_dll_directories(LOAD_LIBRARY_SEARCH_SYSTEM32) == FALSE) {
        SetDllDirectoryW(L"");
    }
}

}  // namespace check
