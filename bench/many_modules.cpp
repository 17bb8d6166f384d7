// A plugin that makes its game hold hundreds of modules, as a game with
// many engine and mod DLLs does: loaded by the game's loader, it loads
// every DLL mods\m000.dll to mods\m399.dll of the current folder, and
// keeps them loaded.

#include <windows.h>

namespace {

constexpr int kModules = 400;

void load_modules() {
    wchar_t name[] = L"mods\\m000.dll";
    for (int i = 0; i < kModules; ++i) {
        name[6] = static_cast<wchar_t>(L'0' + i / 100);
        name[7] = static_cast<wchar_t>(L'0' + i / 10 % 10);
        name[8] = static_cast<wchar_t>(L'0' + i % 10);
        LoadLibraryW(name);
    }
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        load_modules();
    }
    return TRUE;
}
