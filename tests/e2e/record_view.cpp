// Added to a test build of the plugin: a read-only view of the host build
// record, so that tests can see what the plugin identified.

#include "hostmem/host_build.h"

extern "C" __declspec(dllexport) const hostmem::HostBuild* vasperine_host_build() {
    return &hostmem::host_build();
}
