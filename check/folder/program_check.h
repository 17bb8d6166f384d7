#pragma once

// What the check finds in one program file: which known build it is, where
// the plugin's patch sites lie in it and what they hold, whether the
// plugin will patch it, by the same table and rules as the plugin itself,
// and how it reaches each loader of its folder.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/folder/loaders.h"
#include "check/program/program_file.h"
#include "hostmem/host_build.h"

namespace check {

class GameFolders;

// A patch site as the image lies at its preferred base.
struct SiteFacts {
    std::uint32_t address;
    std::size_t width;
    bool in_image;
    std::wstring section;   // the section that covers it, as its header names it; empty: none
    std::uint8_t bytes[4];  // what the file lays out there, when in the image
};

struct ProgramFacts {
    OpenOutcome outcome;  // fault none: the file could be checked, and what follows holds
    std::wstring full_path;
    std::uint32_t entry_key = 0;
    bool known_build = false;
    hostmem::HostBuild build{};
    std::uint32_t image_base = 0;
    std::uint32_t image_end = 0;  // the end of SizeOfImage rounded up to a page
    std::vector<SiteFacts> sites;
    bool patched = false;  // every site lies in the image
    // It allows ASLR and carries its relocations, so it may be loaded away
    // from its preferred base, where the plugin then decides again.
    bool may_load_elsewhere = false;
    // With its folder's loaders: how it reaches each, in their order, and,
    // when it imports none of them, the loader names it imports.
    bool in_folder = false;
    std::vector<LoaderReach> reach;
    std::optional<std::vector<std::wstring>> imported_loader_names;
    // For each loader, in their order: it loads only as a program starts,
    // and this one loads it while it runs, too late; the settings it keeps
    // for this program alone that differ from their defaults.
    std::vector<bool> too_late;
    std::vector<std::vector<SettingTold>> own_settings;

    bool checked() const { return outcome.fault == FileFault::none; }
};

// The facts of the program at `path`. With `folders`, a program that could
// be checked is also set against each loader of its folder, found there
// once for all the programs of that folder.
ProgramFacts check_program(const std::wstring& path, GameFolders* folders = nullptr);

// The same, opening the file through `program`, which has opened none.
ProgramFacts check_program(ProgramFile& program, const std::wstring& path, GameFolders* folders = nullptr);

}  // namespace check
