#include "check/folder/plugin_copies.h"

#include <algorithm>

#include "check/platform/ansi_path.h"
#include "check/platform/folder_listing.h"
#include "check/program/program_file.h"
#include "check/program/version_resource.h"

namespace check {
namespace {

// Copies lie this many folders down at most ("a\b\c\Vasperine.asi"):
// loaders look one folder down inside their subfolders, and mods unpack a
// folder or two deeper than they should.
constexpr int kDeepest = 3;

// The copies of `relative` inside `root`, then those of the folders in it,
// in name order, down to kDeepest.
void find_copies(const std::wstring& root, const std::wstring& relative, int depth,
                 std::vector<FoundCopy>& copies) {
    const FolderEntries entries = entries_in(path_in(root, relative), L".asi");
    for (const std::wstring& name : entries.files) {
        CopyCheck copy = check_copy(path_in(root, relative + name), name);
        if (copy.is_copy) {
            copies.push_back({relative, name, copy});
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

// Which loaders reach the copy, and whether every one that does reads ANSI
// names; without one, a copy where any loader may come to look counts,
// read as ANSI names may be.
bool reach_copy(const CopyReach& reach, ToldCopy& copy) {
    const std::wstring path = copy.found.folder + copy.found.name;
    if (reach.loaders.empty()) {
        static const LoaderPlaces kAnyLoader = any_loader_places();
        copy.reached = reaches(kAnyLoader, copy.found.folder, path);
        return true;
    }
    bool ansi_only = true;
    for (const CopyLoader& loader : reach.loaders) {
        if (reaches(loader.places, copy.found.folder, path)) {
            copy.reached = true;
            ansi_only = ansi_only && loader.reads_ansi_names;
        }
    }
    return ansi_only;
}

// Where to move a copy that no loader reaches: beside the game where a
// loader looks there, else the first subfolder that the first loader
// looking in one looks in; none when none looks anywhere.
void choose_move(const CopyReach& reach, ToldCopy& copy) {
    const bool any_beside = std::any_of(reach.loaders.begin(), reach.loaders.end(),
                                        [](const CopyLoader& loader) { return loader.places.beside; });
    if (any_beside && !copy.found.folder.empty()) {
        copy.remedy = CopyRemedy::move_beside;
        return;
    }
    for (const CopyLoader& loader : reach.loaders) {
        if (!loader.places.subfolders.empty()) {
            copy.remedy = CopyRemedy::move_into_subfolder;
            copy.subfolder = loader.places.subfolders.front();
            return;
        }
    }
}

// The faults of a file that is no 32-bit x86 DLL as the platform maps it;
// others, such as a file that another program holds or one replaced while
// it was read, say nothing of it.
bool is_damage(FileFault fault) {
    return fault != FileFault::cannot_open && fault != FileFault::path_too_long &&
           fault != FileFault::changed;
}

CopyCheck version_check(bool is_copy, const VersionFacts& facts) {
    CopyCheck check{
        is_copy, facts.has_file_version ? CopyCondition::version_known : CopyCondition::version_unknown, {}};
    std::copy(std::begin(facts.file_version), std::end(facts.file_version), std::begin(check.version));
    return check;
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
        return version_check(named || same_name(facts.original_filename, kPluginName), facts);
    }
    if (named) {
        return {true, is_damage(outcome.fault) ? CopyCondition::damaged : CopyCondition::version_unknown, {}};
    }
    return {false, CopyCondition::version_unknown, {}};
}

std::vector<FoundCopy> find_plugin_copies(const std::wstring& folder) {
    std::vector<FoundCopy> found;
    find_copies(folder, L"", 0, found);
    return found;
}

PluginCopies plugin_copies_in(const std::vector<FoundCopy>& found, const CopyReach& reach) {
    PluginCopies copies{{}, 0};
    copies.copies.reserve(found.size());
    for (const FoundCopy& each : found) {
        ToldCopy& copy = copies.copies.emplace_back();
        copy.found = each;
        const bool ansi_only = reach_copy(reach, copy);
        const bool damaged = each.check.condition == CopyCondition::damaged;
        const bool name_lost = ansi_only && !fits_code_page(each.name, reach.code_page);
        copy.loads = copy.reached && !damaged && !name_lost;
        copies.count += copy.loads ? 1U : 0U;
        if (damaged) {
            continue;
        }
        // Without a loader no place is wrong yet: the one to come decides.
        if (!copy.reached && !reach.loaders.empty()) {
            copy.hindrance = CopyHindrance::no_loader_looks_there;
        } else if (name_lost) {
            copy.hindrance = CopyHindrance::name_outside_code_page;
        }
    }
    // A copy that no loader reaches, where another copy loads, is one too
    // many.
    for (ToldCopy& copy : copies.copies) {
        if (copy.hindrance == CopyHindrance::no_loader_looks_there) {
            if (copies.count > 0) {
                copy.remedy = CopyRemedy::delete_it;
            } else {
                choose_move(reach, copy);
            }
        }
    }
    return copies;
}

}  // namespace check
