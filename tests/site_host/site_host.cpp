// Runs a test or benchmark DLL inside a host image that owns the plugin's
// fixed sites:
//   site_host <program.dll> [arguments...]

#include "samplehost/host_sites.h"
#include "site_runner.h"

int main(int argc, char** argv) {
    if (!host_sites::owned_by_image()) {
        return site_runner::fail("site_host: the fixed sites are not inside the host's site area");
    }
    if (!host_sites::protect_patch_site_as_code()) {
        return site_runner::fail("site_host: cannot set the protection of the patch site");
    }
    return site_runner::run(argc, argv);
}
