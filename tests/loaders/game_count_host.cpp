// A stand-in for the game the plugin patches, with a plugin loader in its
// folder: it owns the plugin's sites, as the sample host does, and imports
// the test loader asi_loader.dll. Its exit code is the number of .asi files
// that the loader loaded, once its work is done, or 255 when the sites are
// not its own. Run it in the game's folder.

#include "samplehost/host_sites.h"
#include "tests/loaders/asi_loader.h"

int main() {
    if (!host_sites::owned_by_image()) {
        return 255;
    }
    return asi_loader_plugins_loaded();
}
