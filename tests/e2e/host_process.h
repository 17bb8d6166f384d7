#pragma once

// The host process as the end-to-end tests drive it: the plugin files
// under test, the host image's entry key, and the state of its sites.

#include <windows.h>

#include <cstdint>
#include <string>

#include "hostmem/host_build.h"

namespace host_process {

// Paths of the shipped plugin and of its test build with the record view,
// from VASPERINE_PLUGIN and VASPERINE_VIEW.
std::string plugin_path();
std::string view_path();

// The patch site's four bytes and its page's protection.
struct PatchSite {
    unsigned char bytes[4];
    unsigned char before;  // the byte just below the site
    unsigned char after;   // the byte just above it
    std::uint32_t protection;
};
PatchSite patch_site();
bool patch_site_holds(const unsigned char (&bytes)[4]);

// What the plugin's test build identified. The record's own plugin_name
// points into the unloaded DLL and is cleared; its text is kept here.
struct Identified {
    hostmem::HostBuild record;
    std::string plugin_name;
};

// Loads the plugin's test build, reads its record and unloads it again;
// false when the build cannot be loaded or has no view.
bool identify_through_view(Identified& identified);

}  // namespace host_process
