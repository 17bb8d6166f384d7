// A stand-in for the game: its image lies at 0x00400000 and owns the
// plugin's sites. It loads the plugin by file name, as a game's plugin
// loader does, and shows what the load changed:
//   sample_host <path of Vasperine.asi>

#include <windows.h>

#include <cstring>

#include "console.h"
#include "host_sites.h"

namespace {

struct SiteState {
    unsigned char bytes[host_sites::kPatchWidth];
    std::uint32_t protection;
};

SiteState patch_site_state() {
    SiteState state{};
    std::memcpy(state.bytes, reinterpret_cast<const void*>(host_sites::kPatchSite), sizeof state.bytes);
    state.protection = host_sites::protection_of(host_sites::kPatchSite);
    return state;
}

void write_address(std::uintptr_t address) {
    console::write("0x");
    console::write_hex(address, 8);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        console::write("usage: sample_host <path of Vasperine.asi>\n");
        return 2;
    }
    if (!host_sites::owned_by_image() || !host_sites::protect_patch_site_as_code()) {
        console::write("sample_host: cannot prepare the plugin's sites in this image\n");
        return 2;
    }

    const auto image_base = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
    console::write("host image base: ");
    write_address(image_base);
    console::write("\nhost entry key:  ");
    write_address(host_sites::entry_key());
    console::write("\n");

    const SiteState before = patch_site_state();
    console::write("loading ");
    console::write(argv[1]);
    HMODULE plugin = LoadLibraryA(argv[1]);
    console::write(plugin != nullptr ? ": loaded\n" : ": load failed\n");
    const SiteState after = patch_site_state();

    write_address(host_sites::kPatchSite);
    console::write(": ");
    console::write_bytes(before.bytes, host_sites::kPatchWidth);
    console::write(" -> ");
    console::write_bytes(after.bytes, host_sites::kPatchWidth);
    console::write("\nprotection: ");
    console::write_protection(before.protection);
    console::write(" -> ");
    console::write_protection(after.protection);
    console::write("\n");
    return plugin != nullptr ? 0 : 1;
}
