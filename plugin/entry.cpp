// The plugin's DLL entry. All of its work happens on the process-attach
// notification; every notification answers TRUE so that the host's loading
// of the plugin never fails because of it.

#include <windows.h>

#include "hostmem/host_build.h"
#include "patches.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    // The host build record is settled before the first host byte changes.
    static_cast<void>(hostmem::host_build());
    plugin::apply_patches();
    return TRUE;
}
