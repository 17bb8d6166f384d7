#include "check/folder/plugin_copies.h"

#include <algorithm>

#include "check/folder/folder_listing.h"
#include "check/platform/ansi_path.h"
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
    bool reached = false;          // a loader looks where it lies
    bool ansi_only = false;        // every loader that reaches it reads ANSI names
    bool ansi_paths_only = false;  // and builds its full path in ANSI
};

// The longest path that a program builds in a buffer of the platform's
// usual size, with its terminator.
constexpr std::size_t kLongestAnsiPath = 259;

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

// What a copy is by its version resource, or by its name alone when its
// version cannot be read.
CopyCheck copy_of_version(bool named, const VersionFacts& facts) {
    return {named || same_name(facts.original_filename, kPluginName), false, version_text(facts)};
}

CopyCheck unread_copy(bool named, FileFault fault) {
    if (!named) {
        return {false, false, {}};
    }
    const bool damaged = is_damage(fault);
    return {true, damaged, damaged ? L"damaged: not a 32-bit DLL; download it again" : L"version unknown"};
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
    return copy_of_version(named, version_in_file(file, headers));
}

// The copies of `relative` inside `root`, then those of the folders in it,
// in name order, down to kDeepest.
void find_copies(const std::wstring& root, const std::wstring& relative, const std::wstring& changed,
                 int depth, std::vector<FoundCopy>& copies) {
    const FolderEntries entries = entries_in(path_in(root, relative), L".asi");
    for (const std::wstring& name : entries.files) {
        const std::wstring path = path_in(root, relative + name);
        CopyCheck copy = changed.empty() ? check_copy(path, name) : check_copy_file(path, name);
        if (copy.is_copy) {
            copies.push_back({relative, name, std::move(copy), changed, path.size() > kLongestAnsiPath});
        }
    }
    if (depth < kDeepest) {
        for (const std::wstring& folder : entries.folders) {
            const std::wstring inner = relative + folder + L'\\';
            find_copies(root, inner, changed.empty() ? folder_changed_in_paths(root, inner) : changed,
                        depth + 1, copies);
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
// folder `relative` for a file named `name`.
bool looked_in(const CopyReach& reach, const std::wstring& relative, const std::wstring& name) {
    static const LoaderPlaces kAnyLoader = any_loader_places();
    if (reach.loaders.empty()) {
        return reaches(kAnyLoader, relative, relative + name);
    }
    return std::any_of(reach.loaders.begin(), reach.loaders.end(), [&](const CopyLoader& loader) {
        return reaches(loader.places, relative, relative + name);
    });
}

// Which loaders reach the copy; without one, a copy where any loader may
// come to look counts, read as ANSI names may be. None reaches a copy by a
// path that the platform changes.
void reach_copy(const CopyReach& reach, ToldCopy& copy) {
    copy.ansi_only = true;
    copy.ansi_paths_only = true;
    if (!copy.found.changed_folder.empty()) {
        return;
    }
    if (reach.loaders.empty()) {
        copy.reached = looked_in(reach, copy.found.folder, copy.found.name);
        return;
    }
    for (const CopyLoader& loader : reach.loaders) {
        if (reaches(loader.places, copy.found.folder, copy.found.folder + copy.found.name)) {
            copy.reached = true;
            copy.ansi_only = copy.ansi_only && loader.reads_ansi_names;
            copy.ansi_paths_only = copy.ansi_paths_only && loader.builds_ansi_paths;
        }
    }
}

bool name_lost(const ToldCopy& copy, unsigned code_page) {
    return copy.ansi_only && !fits_code_page(copy.found.name, code_page);
}

// A copy in a subfolder, which such loaders reach by its full path alone.
bool path_lost(const ToldCopy& copy) {
    return copy.ansi_paths_only && copy.found.long_path && !copy.found.folder.empty();
}

bool loads(const ToldCopy& copy, unsigned code_page) {
    return copy.reached && !copy.found.check.damaged && !name_lost(copy, code_page) && !path_lost(copy);
}

// Where to move a copy that no loader reaches: beside the game where a
// loader looks there, else the first subfolder that the first loader
// looking in one looks in; empty when none looks anywhere.
std::wstring move_text(const CopyReach& reach, const ToldCopy& copy) {
    const bool any_beside = std::any_of(reach.loaders.begin(), reach.loaders.end(),
                                        [](const CopyLoader& loader) { return loader.places.beside; });
    if (any_beside && !copy.found.folder.empty()) {
        return L"move it beside the game";
    }
    for (const CopyLoader& loader : reach.loaders) {
        if (!loader.places.subfolders.empty()) {
            return L"move it into " + printable(loader.places.subfolders.front());
        }
    }
    return {};
}

// For a copy by a path that the platform changes: what it drops, and where
// the copy loads, the folder that holds the changed one where a loader
// looks there.
std::wstring changed_folder_text(const CopyReach& reach, const ToldCopy& copy, bool another_loads) {
    const std::wstring& changed = copy.found.changed_folder;
    const std::wstring holder = changed.substr(0, changed.find_last_of(L'\\', changed.size() - 2) + 1);
    std::wstring text = L"; Windows drops " +
                        std::wstring(changed[changed.size() - 2] == L'.' ? L"the dot" : L"the space") +
                        L" at the end of " + printable(changed) + L", so no loader loads it from there";
    if (another_loads) {
        return text + L": delete it";
    }
    if (looked_in(reach, holder, copy.found.name)) {
        return text + (holder.empty() ? std::wstring(L": move it beside the game")
                                      : L": move it into " + printable(holder));
    }
    const std::wstring move = move_text(reach, copy);
    return move.empty() ? text : text + L": " + move;
}

// What keeps the loaders from loading an undamaged copy, if anything: one
// reason at most, its folder first. A copy that no loader reaches, where
// another copy loads, is one too many.
std::wstring unreached_text(const CopyReach& reach, const ToldCopy& copy, bool another_loads) {
    if (!copy.found.changed_folder.empty()) {
        return changed_folder_text(reach, copy, another_loads);
    }
    // Without a loader no place is wrong yet: the one to come decides.
    if (!copy.reached && !reach.loaders.empty()) {
        const std::wstring move = move_text(reach, copy);
        return L"; no loader here looks " +
               (copy.found.folder.empty() ? std::wstring(L"beside the game")
                                          : L"in " + printable(copy.found.folder)) +
               (another_loads  ? std::wstring(L", so delete it")
                : move.empty() ? move
                               : L", so " + move);
    }
    if (name_lost(copy, reach.code_page)) {
        return std::wstring(
                   L"; its name has characters outside the system's ANSI code page, which loaders "
                   L"that read ANSI names cannot load: rename it ") +
               std::wstring(kPluginName);
    }
    if (path_lost(copy)) {
        return L"; its path has 260 characters or more, too long for loaders that read ANSI paths: move the "
               L"game to a shorter path";
    }
    return {};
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
        return copy_of_version(named, version_of(module.mapping()));
    }
    // Its headers were read and are a DLL's; only the path is too long to
    // map, which the loaders of wide names load by all the same.
    if (outcome.fault == FileFault::path_too_long) {
        return copy_of_version(named, version_in_file(module.file(), module.headers()));
    }
    return unread_copy(named, outcome.fault);
}

std::vector<FoundCopy> find_plugin_copies(const std::wstring& folder) {
    std::vector<FoundCopy> found;
    find_copies(folder, L"", L"", 0, found);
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
