// The floor of loading a DLL: no language runtime, no imports, only an
// entry that answers TRUE, and the plugin's manifest. The plugin is
// measured against it.

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD /*reason*/, LPVOID /*reserved*/) {
    return TRUE;
}
