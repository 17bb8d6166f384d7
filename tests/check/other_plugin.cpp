// A plugin of another version, for the check's tests: a copy of
// Vasperine.asi renamed by a player, which its version resource still names.
// Its code never runs: the tests only read its file.

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
