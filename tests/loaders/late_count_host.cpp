// A stand-in for the game the plugin patches, owning its sites, that loads
// the test loader asi_loader.dll from its own folder while it runs, after
// its start: its exit code is the number of .asi files that the loader
// loaded, once its work is done (255 when the sites are not its own). Run
// it in the game's folder. It names the loader as such a game does,
// "asi_loader.dll".

#include <windows.h>

#include "samplehost/host_sites.h"

int main() {
    if (!host_sites::owned_by_image()) {
        return 255;
    }
    HMODULE loader = LoadLibraryA("asi_loader.dll");
    if (loader == nullptr) {
        return 253;
    }
    using Count = int (*)();
    const auto count = reinterpret_cast<Count>(GetProcAddress(loader, "asi_loader_plugins_loaded"));
    return count == nullptr ? 254 : count();
}
