// The smallest DLL this toolchain makes with the plugin's settings: the
// yardstick for the plugin's own size and load cost.

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD /*reason*/, LPVOID /*reserved*/) {
    return TRUE;
}
