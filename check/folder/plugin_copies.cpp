#include "check/folder/plugin_copies.h"

#include <algorithm>

#include "check/platform/ansi_path.h"
#include "check/platform/folder_listing.h"
#include "check/platform/numbers.h"
#include "check/platform/printable.h"
#include "check/program/program_file.h"
#include "check/program/version_resource.h"

namespace check {
namespace {

// Copies lie this many folders down at most ("a\b\c\Vasperine.asi"):
// loaders look one folder down inside their subfolders, and mods unpack a
// folder or two deeper than they should.
constexpr int kDeepest = 3;

// A copy found, and what the loaders make of it.
struct ToldCopy {
    const FoundCopy& found;
    bool reached = false;    // a loader looks where it lies
    bool ansi_only = false;  // every loader that reaches it reads ANSI names
};

// The copies of `relative` inside `root`, then those of the folders in it,
// in name order, down to kDeepest.
void find_copies(const std::wstring& root, const std::wstring& relative, int depth,
                 std::vector<FoundCopy>& copies) {
    const FolderEntries entries = entries_in(path_in(root, relative), L".asi");
    for (const std::wstring& name : entries.files) {
        CopyCheck copy = check_copy(path_in(root, relative + name), name);
        if (copy.is_copy) {
            copies.push_back({relative, name, std::move(copy)});
        }
    }
    if (depth < kDeepest) {
        for (const std::wstring& folder : entries.folders) {
            find_copies(root, relative + folder + L'\\', depth + 1, copies);
        }
    }
}

// Where a loader that comes to the folder may look, for a folder without
// one: everywhere the widely used loaders look by default.
LoaderPlaces any_loader_places() {
    LoaderPlaces places;
    places.subfolders = {L"plugins\\", L"scripts\\", L"update\\"};
    places.one_down = true;
    return places;
}

// Which loaders reach the copy; without one, a copy where any loader may
// come to look counts, read as ANSI names may be.
void reach_copy(const CopyReach& reach, ToldCopy& copy) {
    if (reach.loaders.empty()) {
        static const LoaderPlaces kAnyLoader = any_loader_places();
        copy.reached = reaches(kAnyLoader, copy.found.folder, copy.found.folder + copy.found.name);
        copy.ansi_only = true;
        return;
    }
    copy.ansi_only = true;
    for (const CopyLoader& loader : reach.loaders) {
        if (reaches(loader.places, copy.found.folder, copy.found.folder + copy.found.name)) {
            copy.reached = true;
            copy.ansi_only = copy.ansi_only && loader.reads_ansi_names;
        }
    }
}

bool name_lost(const ToldCopy& copy, unsigned code_page) {
    return copy.ansi_only && !fits_code_page(copy.found.name, code_page);
}

bool loads(const ToldCopy& copy, unsigned code_page) {
    return copy.reached && !copy.found.check.damaged && !name_lost(copy, code_page);
}

// Where to move a copy that no loader reaches: beside the game where a
// loader looks there, else the first subfolder that the first loader
// looking in one looks in; empty when none looks anywhere.
std::wstring move_text(const CopyReach& reach, const ToldCopy& copy) {
    const bool any_beside = std::any_of(reach.loaders.begin(), reach.loaders.end(),
                                        [](const CopyLoader& loader) { return loader.places.beside; });
    if (any_beside && !copy.found.folder.empty()) {
        return L", so move it beside the game";
    }
    for (const CopyLoader& loader : reach.loaders) {
        if (!loader.places.subfolders.empty()) {
            return L", so move it into " + printable(loader.places.subfolders.front());
        }
    }
    return {};
}

// What keeps the loaders from loading an undamaged copy, if anything: one
// reason at most, its folder first. A copy that no loader reaches, where
// another copy loads, is one too many.
std::wstring unreached_text(const CopyReach& reach, const ToldCopy& copy, bool another_loads) {
    // Without a loader no place is wrong yet: the one to come decides.
    if (!copy.reached && !reach.loaders.empty()) {
        return L"; no loader here looks " +
               (copy.found.folder.empty() ? std::wstring(L"beside the game")
                                          : L"in " + printable(copy.found.folder)) +
               (another_loads ? std::wstring(L", so delete it") : move_text(reach, copy));
    }
    if (name_lost(copy, reach.code_page)) {
        return std::wstring(
                   L"; its name has characters outside the system's ANSI code page, which loaders "
                   L"that read ANSI names cannot load: rename it ") +
               std::wstring(kPluginName);
    }
    return {};
}

// The faults of a file that is no 32-bit x86 DLL as the platform maps it;
// others, such as a file that another program holds or one replaced while
// it was read, say nothing of it.
bool is_damage(FileFault fault) {
    return fault != FileFault::cannot_open && fault != FileFault::path_too_long &&
           fault != FileFault::changed;
}

std::wstring version_text(const VersionFacts& facts) {
    if (!facts.has_file_version) {
        return L"version unknown";
    }
    return L"version " + decimal(facts.file_version[0]) + L'.' + decimal(facts.file_version[1]) + L'.' +
           decimal(facts.file_version[2]);
}

}  // namespace

CopyCheck check_copy(const std::wstring& path, std::wstring_view name) {
    ProgramFile module;
    return check_copy(module, path, name);
}

CopyCheck check_copy(ProgramFile& module, const std::wstring& path, std::wstring_view name) {
    const bool named = same_name(name, kPluginName);
    const OpenOutcome outcome = module.open(path, true);
    if (outcome.fault == FileFault::none) {
        const VersionFacts facts = version_of(module.mapping());
        return {named || same_name(facts.original_filename, kPluginName), false, version_text(facts)};
    }
    if (named) {
        const bool damaged = is_damage(outcome.fault);
        return {true, damaged,
                damaged ? L"damaged: not a 32-bit DLL; download it again" : L"version unknown"};
    }
    return {false, false, {}};
}

std::vector<FoundCopy> find_plugin_copies(const std::wstring& folder) {
    std::vector<FoundCopy> found;
    find_copies(folder, L"", 0, found);
    return found;
}

PluginCopies plugin_copies_in(const std::vector<FoundCopy>& found, const CopyReach& reach) {
    std::vector<ToldCopy> told;
    told.reserve(found.size());
    bool any_loads = false;
    for (const FoundCopy& copy : found) {
        told.push_back({copy});
        reach_copy(reach, told.back());
        any_loads = any_loads || loads(told.back(), reach.code_page);
    }
    PluginCopies copies{{}, 0};
    for (const ToldCopy& copy : told) {
        const std::wstring suffix = copy.found.check.damaged ? L"" : unreached_text(reach, copy, any_loads);
        copies.lines.push_back(L"  plugin: " + printable(copy.found.folder + copy.found.name) + L", " +
                               copy.found.check.state + suffix);
        copies.count += copy.reached ? 1U : 0U;
    }
    if (copies.lines.empty()) {
        copies.lines.push_back(L"  plugin: none in this folder or the folders inside it");
    }
    return copies;
}

}  // namespace check
