// The tests' plugin loader as a game folder's dinput8.dll: the same loader,
// with the one function by which a game imports DirectInput 8, so that a
// game set to load the folder's dinput8.dll native first starts with it.
// The function is never called; a real loader would hand it on to the
// system's own DLL.

#include <windows.h>

extern "C" __declspec(dllexport) HRESULT WINAPI
    DirectInput8Create(HINSTANCE, DWORD, REFIID, LPVOID*, LPUNKNOWN) {
    return E_NOTIMPL;
}
