// A stand-in for a game that imports the test loader asi_loader.dll and does
// nothing else: its exit code is the number of .asi files that the loader
// loaded before main ran, so that a test can set what the check says of a
// folder against what really loads there. Run it in the game's folder.

#include "asi_loader.h"

int main() {
    return asi_loader_plugins_loaded();
}
