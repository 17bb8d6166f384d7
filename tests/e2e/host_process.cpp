/*
 * Snapshots the patch site and reads the test build's record, with the paths of both DLLs taken
 * from the environment. A snapshot opens the page, copies the bytes and puts the protection back,
 * and patch_site_holds takes a new one on each call. The record is copied out while its DLL is
 * still loaded.
 */
#include "host_process.h"

#include <cstdlib>
#include <cstring>

#include "samplehost/host_sites.h"

namespace host_process {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

unsigned char* site(std::uintptr_t address) {
    return reinterpret_cast<unsigned char*>(address);
}

}  // namespace

std::string plugin_path() {
    return environment("VASPERINE_PLUGIN");
}
std::string view_path() {
    return environment("VASPERINE_VIEW");
}

PatchSite patch_site() {
    PatchSite state{};
    const auto was = host_sites::protection_of(host_sites::kPatchSite);
    // The page may be PAGE_NOACCESS, so it is opened before the copy. Protection covers whole
    // pages, so the two neighbouring bytes become readable as well.
    host_sites::protect(host_sites::kPatchSite, 4, PAGE_READONLY);
    std::memcpy(state.bytes, site(host_sites::kPatchSite), sizeof state.bytes);
    state.before = *site(host_sites::kPatchSite - 1);
    state.after = *site(host_sites::kPatchSite + 4);
    host_sites::protect(host_sites::kPatchSite, 4, was);
    state.protection = was;
    return state;
}

bool patch_site_holds(const unsigned char (&bytes)[4]) {
    return std::memcmp(patch_site().bytes, bytes, sizeof bytes) == 0;
}

bool identify_through_view(Identified& identified) {
    HMODULE view = LoadLibraryA(view_path().c_str());
    if (view == nullptr) {
        return false;
    }
    using View = const hostmem::HostBuild* (*)();
    auto read = reinterpret_cast<View>(reinterpret_cast<void*>(GetProcAddress(view, "vasperine_host_build")));
    if (read != nullptr) {
        // Both copies must come before FreeLibrary, because the record lives in the DLL. Without
        // the export, identified stays untouched.
        identified.record = *read();
        identified.plugin_name =
            identified.record.plugin_name != nullptr ? identified.record.plugin_name : "";
        identified.record.plugin_name = nullptr;
    }
    FreeLibrary(view);
    return read != nullptr;
}

}  // namespace host_process
