#include "check/folder/plugin_copies.h"

#include <algorithm>

#include "check/folder/kind_places.h"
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

constexpr std::wstring_view kAsiExtension = L".asi";

// The longest path that a program builds in a buffer of the platform's
// usual size, with its terminator.
constexpr std::size_t kLongestAnsiPath = 259;

CopyCheck check_copy_file(const std::wstring& path, std::wstring_view name);

// The copies of `relative` inside `root`, listed as `entries`, then those
// of the folders in it, in name order, down to kDeepest. `changed` is the
// part of `relative` through a folder whose name the platform changes in a
// path, if any: the copies below it are read through a path that keeps it.
void find_copies(const std::wstring& root, const std::wstring& relative, const std::wstring& changed,
                 int depth, const FolderEntries& entries, std::vector<FoundCopy>& copies) {
    std::vector<std::wstring> names = entries.files;
    if (depth == 0) {
        names.insert(names.end(), entries.holding.begin(), entries.holding.end());
        std::sort(names.begin(), names.end(),
                  [](const std::wstring& a, const std::wstring& b) { return name_before(a, b); });
    }
    for (const std::wstring& name : names) {
        const std::wstring path = path_in(root, relative + name);
        CopyCheck copy = changed.empty() ? check_copy(path, name) : check_copy_file(path, name);
        if (copy.is_copy) {
            copies.push_back({relative, name, copy, changed, path.size() > kLongestAnsiPath});
        }
    }
    if (depth < kDeepest) {
        for (const std::wstring& folder : entries.folders) {
            const std::wstring inner = relative + folder + L'\\';
            find_copies(root, inner, changed.empty() ? folder_changed_in_paths(root, inner) : changed,
                        depth + 1, entries_in(path_in(root, inner), kAsiExtension), copies);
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

// Whether a loader, or without one any that may come, looks in the
// folder `relative`.
bool looked_in(const CopyReach& reach, const std::wstring& relative, const std::wstring& name) {
    static const LoaderPlaces kAnyLoader = any_loader_places();
    if (reach.loaders.empty()) {
        return reaches(kAnyLoader, relative, relative + name);
    }
    return std::any_of(reach.loaders.begin(), reach.loaders.end(), [&](const CopyLoader& loader) {
        return reaches(loader.places, relative, relative + name);
    });
}

// How the loaders that look where a copy lies may read it.
struct CopyReading {
    bool ansi_names_only = true;  // every one reads ANSI names
    bool ansi_paths_only = true;  // every one builds its path in ANSI
};

// Which loaders reach the copy, and how every one that does reads it;
// without one, a copy where any loader may come to look counts, read as
// ANSI names and paths may be.
CopyReading reach_copy(const CopyReach& reach, ToldCopy& copy) {
    CopyReading reading;
    if (reach.loaders.empty()) {
        copy.reached = looked_in(reach, copy.found.folder, copy.found.name);
        return reading;
    }
    for (const CopyLoader& loader : reach.loaders) {
        if (loads_file(loader.places, copy.found.folder, copy.found.name)) {
            copy.reached = true;
            reading.ansi_names_only = reading.ansi_names_only && loader.reads_ansi_names;
            reading.ansi_paths_only = reading.ansi_paths_only && loader.builds_ansi_paths;
        }
    }
    return reading;
}

// A file whose name holds ".asi" but does not end in it is a copy only to
// a loader that loads it.
bool listed(const ToldCopy& copy) {
    return copy.reached || has_extension(copy.found.name, L".asi");
}

// What keeps a loader that looks where the copy lies from loading it: its
// settings' exclusion list, or its name's case; false for neither.
bool kept_out(const CopyReach& reach, ToldCopy& copy) {
    for (const CopyLoader& loader : reach.loaders) {
        if (loads_but_for_exclusion(loader.places, copy.found.folder, copy.found.name)) {
            copy.hindrance = CopyHindrance::excluded;
            copy.by = loader.places.excluded_by;
            return true;
        }
    }
    for (const CopyLoader& loader : reach.loaders) {
        if (loads_but_for_case(loader.places, copy.found.folder, copy.found.name)) {
            copy.hindrance = CopyHindrance::name_case;
            copy.by = loader.name;
            return true;
        }
    }
    return false;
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

// A copy that could not be read, known by its name alone.
CopyCheck unread_copy(bool named, FileFault fault) {
    if (!named) {
        return {false, CopyCondition::version_unknown, {}};
    }
    return {true, is_damage(fault) ? CopyCondition::damaged : CopyCondition::version_unknown, {}};
}

// A file that the platform's loader cannot be given to map, read from its
// own bytes through a path that keeps every name as it is.
CopyCheck check_copy_file(const std::wstring& path, std::wstring_view name) {
    const bool named = same_name(name, kPluginName);
    ReadOnlyFile file;
    unsigned long error = 0;
    if (!file.open(path, error)) {
        return unread_copy(named, FileFault::cannot_open);
    }
    ProgramHeaders headers;
    if (const FileFault fault = headers.read(file, true); fault != FileFault::none) {
        return unread_copy(named, fault);
    }
    const VersionFacts facts = version_in_file(file, headers);
    return version_check(named || same_name(facts.original_filename, kPluginName), facts);
}

// For a copy below a folder that the platform renames in a path: delete it
// where another copy loads, else move it into the folder that holds the
// renamed one where a loader looks there, else where one looks.
void choose_changed_folder_remedy(const CopyReach& reach, bool another_loads, ToldCopy& copy) {
    if (another_loads) {
        copy.remedy = CopyRemedy::delete_it;
        return;
    }
    const std::wstring& changed = copy.found.changed_folder;
    const std::wstring holder = changed.substr(0, changed.find_last_of(L'\\', changed.size() - 2) + 1);
    if (!looked_in(reach, holder, copy.found.name)) {
        choose_move(reach, copy);
    } else if (holder.empty()) {
        copy.remedy = CopyRemedy::move_beside;
    } else {
        copy.remedy = CopyRemedy::move_into_subfolder;
        copy.subfolder = holder;
    }
}

}  // namespace

CopyCheck check_copy(const std::wstring& path, std::wstring_view name) {
    ProgramFile module;
    return check_copy(module, path, name);
}

CopyCheck check_copy(ProgramFile& module, const std::wstring& path, std::wstring_view name) {
    const bool named = same_name(name, kPluginName);
    const OpenOutcome outcome = module.open(path, true);
    // Its headers were read and are a DLL's; only its path is too long for
    // the platform to map, which the loaders of wide names load by all the
    // same.
    const VersionFacts facts =
        outcome.fault == FileFault::none ? version_of(module.mapping(), module.headers().mapped_size())
        : outcome.fault == FileFault::path_too_long ? version_in_file(module.file(), module.headers())
                                                    : VersionFacts{};
    if (outcome.fault == FileFault::none || outcome.fault == FileFault::path_too_long) {
        return version_check(named || same_name(facts.original_filename, kPluginName), facts);
    }
    return unread_copy(named, outcome.fault);
}

std::vector<FoundCopy> find_plugin_copies(const std::wstring& folder) {
    return find_plugin_copies(folder, list_folder(folder));
}

std::vector<FoundCopy> find_plugin_copies(const std::wstring& folder, const FolderListing& listing) {
    std::vector<FoundCopy> found;
    find_copies(folder, L"", L"", 0, entries_of(listing, kAsiExtension), found);
    return found;
}

bool reaches_copy(const LoaderPlaces& places, bool builds_ansi_paths, const FoundCopy& copy) {
    return copy.changed_folder.empty() && loads_file(places, copy.folder, copy.name) &&
           !(builds_ansi_paths && copy.long_path && !copy.folder.empty());
}

PluginCopies plugin_copies_in(const std::vector<FoundCopy>& found, const CopyReach& reach) {
    PluginCopies copies{{}, 0, {}};
    copies.copies.reserve(found.size());
    // Where the loaders load nothing at all, no place is wrong: their
    // lines tell why.
    const bool any_loads =
        std::any_of(reach.loaders.begin(), reach.loaders.end(), [](const CopyLoader& loader) {
            return loader.places.loads && loader.places.missing_companion.empty();
        });
    for (const FoundCopy& each : found) {
        ToldCopy judged;
        judged.found = each;
        const CopyReading reading = reach_copy(reach, judged);
        if (!listed(judged)) {
            continue;
        }
        ToldCopy& copy = copies.copies.emplace_back(std::move(judged));
        const bool changed = !each.changed_folder.empty();
        const bool damaged = each.check.condition == CopyCondition::damaged;
        const bool name_lost = reading.ansi_names_only && !fits_code_page(each.name, reach.code_page);
        // Loaders reach a copy in a subfolder by its full path.
        const bool path_lost = reading.ansi_paths_only && each.long_path && !each.folder.empty();
        copy.reached = copy.reached && !changed;
        copy.loads = copy.reached && !damaged && !name_lost && !path_lost;
        copies.count += copy.loads ? 1U : 0U;
        // The one to keep: the first that loads, one by the plugin's own
        // name before any renamed one.
        const bool better = copies.kept.empty() || (same_name(copy.found.name, kPluginName) &&
                                                    !same_name(name_part(copies.kept), kPluginName));
        if (copy.loads && better) {
            copies.kept = copy.found.folder + copy.found.name;
        }
        if (damaged) {
            continue;
        }
        if (changed) {
            copy.hindrance = CopyHindrance::folder_name_changed;
        } else if (!copy.reached && any_loads && kept_out(reach, copy)) {
            continue;
        } else if (!copy.reached && any_loads) {
            // Without a loader no place is wrong yet: the one to come decides.
            copy.hindrance = CopyHindrance::no_loader_looks_there;
        } else if (name_lost) {
            copy.hindrance = CopyHindrance::name_outside_code_page;
        } else if (path_lost) {
            copy.hindrance = CopyHindrance::path_too_long_for_ansi;
        }
    }
    // A copy that no loader reaches, where another copy loads, is one too
    // many: renamed or moved, it would load beside the other.
    for (ToldCopy& copy : copies.copies) {
        const bool misnamed = copy.hindrance == CopyHindrance::name_case ||
                              copy.hindrance == CopyHindrance::name_outside_code_page;
        if (misnamed && copies.count > 0) {
            copy.remedy = CopyRemedy::delete_it;
        } else if (copy.hindrance == CopyHindrance::folder_name_changed) {
            choose_changed_folder_remedy(reach, copies.count > 0, copy);
        } else if (copy.hindrance == CopyHindrance::no_loader_looks_there) {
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
