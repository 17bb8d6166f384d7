// A host that does not own the plugin's patch site: a small program at
// 0x00400000 whose image ends long before 0x00748745. It runs a test DLL:
//   foreign_host <program.dll> [arguments...]
// The tests live in the DLL so that the host image stays this small
// whatever they link: under Wine the main stack and the thread's kernel
// stack follow the image, and a small image keeps both clear of the block
// at 0x00740000 that the placed scenarios use.

#include "site_runner.h"

int main(int argc, char** argv) {
    return site_runner::run(argc, argv);
}
