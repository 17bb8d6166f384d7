#pragma once

// What the foreign-site scenarios share. They run in foreign_host, a small
// program whose image at 0x00400000 ends long before the plugin's patch
// site, or in the same program linked elsewhere, so that whatever lies at
// the site belongs to someone else: the host's own stack, another module,
// a private block or a view of a file.
// Each scenario places such memory over the site, fills it, loads the
// shipped plugin while the platform calls it makes are watched, and checks
// that the memory is just as its owner left it.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "samplehost/host_sites.h"

namespace foreign_site {

constexpr std::uintptr_t kSite = host_sites::kPatchSite;
constexpr std::size_t kSiteWidth = host_sites::kPatchWidth;

// The stretch around the site that the scenarios fill and compare: a write
// of any width at or near the site shows in it. It lies within the site's
// page.
constexpr std::uintptr_t kStretchBegin = kSite - 0x45;
constexpr std::size_t kStretchSize = 0x100;

// The 64 KB block that holds the site, where the placed scenarios put
// their memory; a launcher reserves it in the host before the host starts
// (see launcher.cpp).
constexpr std::uintptr_t kBlock = 0x00740000;
constexpr std::size_t kBlockSize = 0x10000;

// The block from the game's image base, 0x00400000, to past the site, where
// a host linked elsewhere loads another module that spans the site; the
// launcher reserves it when given --game-base (see launcher.cpp).
constexpr std::uintptr_t kGameBaseBlock = 0x00400000;
constexpr std::size_t kGameBaseBlockSize = 0x00360000;

// The fill of the stretch: no byte equals its neighbours, and none of the
// four at the site equals the byte the plugin would store there.
unsigned char pattern_at(std::uintptr_t address);

// Writes the pattern over the stretch, which must be writable.
void fill_pattern();

// The stretch's bytes and the protection of the site's page. A page that
// cannot be read is opened to PAGE_READONLY for the copy and then put back.
struct SiteState {
    std::vector<unsigned char> bytes;
    DWORD protection;
};
SiteState site_state();

// The stretch as the pattern fills it.
std::vector<unsigned char> pattern();

// Fails the current test when the site lies in the host's own image, or
// when that image does not lie at the base the scenario names in
// VASPERINE_HOST_BASE.
void assert_site_outside_host_image();

// The type and allocation base of the memory at `address`.
struct Region {
    DWORD type;  // MEM_IMAGE, MEM_MAPPED or MEM_PRIVATE; 0 when not committed
    std::uintptr_t allocation_base;
};
Region region_at(std::uintptr_t address);

// Loads the shipped plugin (VASPERINE_PLUGIN) while a platform watch lives
// and checks the outcome: the load succeeds, the plugin's own calls were
// watched, the stretch and the site page's protection are as before, and
// no VirtualProtect call of the plugin touched the site. The plugin is
// unloaded again, so that the next scenario's load runs its attach anew.
void expect_load_leaves_site_alone();

std::string environment(const char* name);

}  // namespace foreign_site
