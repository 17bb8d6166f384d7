#include "check/folder/folder_report.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "check/folder/folder_work.h"
#include "check/folder/kind_places.h"
#include "check/folder/own_folder.h"
#include "check/folder/plugin_copies.h"
#include "check/platform/ansi_path.h"
#include "check/platform/file_names.h"
#include "check/platform/two_threads.h"
#include "check/wine/wine_overrides.h"

namespace check {
namespace {

// The programs checked in the folder that reach its loader `index` and load
// it as they start, in the order they were checked, once each: for a loader
// that loads only then, those that load it later do not count.
std::vector<const FolderProgram*> programs_loading(const GameFolder& folder, std::size_t index) {
    const Loader& loader = folder.loaders[index];
    std::vector<const FolderProgram*> programs;
    for (const FolderProgram& program : folder.programs) {
        if (index >= program.reach.size()) {
            continue;
        }
        const LoaderReach reach = program.reach[index];
        const bool loads =
            reach == LoaderReach::imports ||
            (reach == LoaderReach::names && loader.kind != nullptr && !loader.kind->at_start_only);
        const bool listed = std::any_of(
            programs.begin(), programs.end(),
            [&program](const FolderProgram* known) { return same_name(known->name, program.name); });
        if (loads && !listed) {
            programs.push_back(&program);
        }
    }
    return programs;
}

// A loader's places as the programs that load it have them: with their
// own folders; and whether its settings for one of them have it load,
// though its settings for all do not.
LoaderFacts loader_facts(const GameFolder& folder, std::size_t index) {
    const Loader& loader = folder.loaders[index];
    LoaderFacts facts{loader.places, false};
    if (loader.kind == nullptr) {
        return facts;
    }
    for (const FolderProgram* program : programs_loading(folder, index)) {
        const LoaderPlaces own = program_places(folder.path, loader.places, *loader.kind, program->name);
        facts.loads_for_a_program = facts.loads_for_a_program || own.loads;
        for (const std::wstring& subfolder : own.subfolders) {
            if (std::none_of(
                    facts.places.subfolders.begin(), facts.places.subfolders.end(),
                    [&subfolder](const std::wstring& known) { return same_name(known, subfolder); })) {
                facts.places.subfolders.push_back(subfolder);
            }
        }
        // Its settings files for one program that another program holds.
        for (const std::wstring& file : own.held_settings) {
            if (std::none_of(facts.places.held_settings.begin(), facts.places.held_settings.end(),
                             [&file](const std::wstring& known) { return same_name(known, file); })) {
                facts.places.held_settings.push_back(file);
            }
        }
    }
    return facts;
}

// The loaders that can load the plugin into a 32-bit game: 32-bit ones of
// a known kind that load .asi files at all.
bool loads_plugins(const Loader& loader) {
    return !loader.sixty_four_bit && loader.kind != nullptr && loader.places.loads;
}

// The copies count where a loader that a program of the folder reaches
// loads them, as each such program has that loader placed; with no
// program reaching a loader, where any of the folder's loaders looks.
CopyReach copy_reach(const GameFolder& folder, unsigned code_page) {
    CopyReach reach;
    reach.code_page = code_page;
    for (std::size_t i = 0; i < folder.loaders.size(); ++i) {
        const Loader& loader = folder.loaders[i];
        // Whether it loads for the program, its settings for the program
        // decide.
        if (loader.sixty_four_bit || loader.kind == nullptr) {
            continue;
        }
        for (const FolderProgram* program : programs_loading(folder, i)) {
            reach.loaders.push_back({program_places(folder.path, loader.places, *loader.kind, program->name),
                                     loader.reads_ansi_names,
                                     loader.reads_ansi_names && loader.builds_ansi_paths, loader.name});
        }
    }
    if (reach.loaders.empty()) {
        for (const Loader& loader : folder.loaders) {
            if (loads_plugins(loader)) {
                reach.loaders.push_back({loader.places, loader.reads_ansi_names,
                                         loader.reads_ansi_names && loader.builds_ansi_paths, loader.name});
            }
        }
    }
    return reach;
}

// Whether a folder path that the ANSI code page cannot spell keeps a
// loader from its plugins: without loaders that load, any may come.
bool path_read_in_ansi(const GameFolder& folder) {
    bool any = false;
    for (const Loader& loader : folder.loaders) {
        if (loads_plugins(loader)) {
            any = true;
            if (loader.reads_ansi_names && loader.builds_ansi_paths) {
                return true;
            }
        }
    }
    return !any;
}

// The names of the programs checked in the folder that import or name its
// loader `index`, once each, in name order.
std::vector<std::wstring> programs_reaching(const GameFolder& folder, std::size_t index) {
    std::vector<std::wstring> names;
    for (const FolderProgram& program : folder.programs) {
        // A reach list too short to have an entry for this loader counts as not reaching it.
        const bool reaches =
            index < program.reach.size() && program.reach[index] != LoaderReach::does_not_name;
        const bool listed = std::any_of(names.begin(), names.end(), [&program](const std::wstring& name) {
            return same_name(name, program.name);
        });
        if (reaches && !listed) {
            names.push_back(program.name);
        }
    }
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return name_before(a, b); });
    return names;
}

// Whether a running process of the program was seen to load the loader
// from the folder.
bool seen_loaded(const GameFolder& folder, const std::wstring& program, const Loader& loader,
                 const std::vector<LoadedLoader>& loaded) {
    return std::any_of(loaded.begin(), loaded.end(), [&](const LoadedLoader& seen) {
        return same_name(seen.folder, folder.path) && same_name(seen.program, program) &&
               same_name(seen.loader, loader.name);
    });
}

// The load orders that call for a note under Wine.
bool needs_note(WineLoadOrder order) {
    return order != WineLoadOrder::native_then_builtin;
}

// Wine's notes for one loader: one for each load order that calls for one
// and that the setting of some program that reaches the loader gives,
// naming those programs when not all of them; for a loader that no
// checked program reaches, as the settings without a program's own have
// it. A program seen running with the loader loaded from the folder was
// set to run it, whatever the settings the check reads: no note that it
// is not used counts it. One set native only still fails at its first
// call into the DLL, so that note counts it.
//
// What Steam's launch options give the loader, `steam`, counts for every
// program, as WINEDLLOVERRIDES comes before each place of Wine's settings.
void add_wine_notes(const GameFolder& folder, std::size_t index, const std::vector<LoadedLoader>& loaded,
                    const WineSettingsSource& settings, const std::optional<SteamOverride>& steam,
                    std::vector<WineNoteFacts>& notes) {
    const Loader& loader = folder.loaders[index];
    const std::wstring dll_path = path_in(folder.path, loader.name);
    const std::vector<std::wstring> programs = programs_reaching(folder, index);
    std::vector<WineLoadOrder> orders;
    std::vector<bool> seen;
    orders.reserve(programs.size() + 1);
    for (const std::wstring& program : programs) {
        orders.push_back(steam ? steam->order : wine_load_order(dll_path, program, settings));
        seen.push_back(seen_loaded(folder, program, loader, loaded));
    }
    if (programs.empty()) {
        orders.push_back(steam ? steam->order : wine_load_order(dll_path, L"", settings));
        seen.push_back(false);
    }
    const auto counts = [&](std::size_t i, WineLoadOrder order) {
        return orders[i] == order && !(seen[i] && order == WineLoadOrder::builtin_first);
    };
    std::vector<WineLoadOrder> told;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        if (needs_note(orders[i]) && counts(i, orders[i]) &&
            std::find(told.begin(), told.end(), orders[i]) == told.end()) {
            told.push_back(orders[i]);
        }
    }
    // Each order's note in the order of the orders, as Wine reads them.
    std::sort(told.begin(), told.end());
    for (const WineLoadOrder order : told) {
        WineNoteFacts note{index, order, {}, false, steam.has_value()};
        std::size_t count = 0;
        for (std::size_t i = 0; i < orders.size(); ++i) {
            if (counts(i, order)) {
                ++count;
                if (!programs.empty()) {
                    note.programs.push_back(programs[i]);
                }
            }
        }
        note.names_programs = count < orders.size();
        notes.push_back(std::move(note));
    }
}

// A thread costs about as much to start under Wine (1 ms) as reading and
// searching 4 MiB of a cached file (tools/bench: 5.3 GB/s): a folder's work
// runs on no more threads than it has such shares of bytes, the walk for
// the copies counting as one where the folder has folders.
constexpr std::uint64_t kBytesPerThread = std::uint64_t{4} << 20;

// The folder's loaders and its copies, from one listing, as one queue of
// tasks: the walk for the copies, which waits mostly on the platform, first,
// as the longest task that cannot be shared, then the DLLs, largest first.
void find_loaders_and_copies(GameFolder& folder) {
    FolderListing listed;
    const FolderListing& listing = listing_of(folder.path, listed);
    FolderWork work;
    work.add([&folder, &listing](WorkerSpace&) { folder.copies = find_plugin_copies(folder.path, listing); });
    LoaderSearch search(folder.path, files_with(listing, L".dll"));
    search.add_tasks(work);
    const std::uint64_t shares = (listing.folders.empty() ? 0 : 1) + search.bytes() / kBytesPerThread;
    const unsigned workers = workers_for(allowed_processors(), search.tasks() + 1);
    work.run(static_cast<unsigned>(std::min<std::uint64_t>(workers, std::max<std::uint64_t>(1, shares))));
    folder.loaders = search.loaders(folder.held_loaders);
}

}  // namespace

GameFolder& GameFolders::folder_of(const std::wstring& program_path) {
    return folder(folder_part(program_path));
}

GameFolder& GameFolders::folder(const std::wstring& path) {
    for (GameFolder& known : folders_) {
        if (same_name(known.path, path)) {
            return known;
        }
    }
    GameFolder& found = folders_.emplace_back();
    found.path = path;
    find_loaders_and_copies(found);
    return found;
}

FolderPlatform this_platform() {
    return {running_under_wine(), ansi_code_page(), &this_system_wine_settings(), &this_system_source()};
}

FolderFacts folder_facts(const GameFolder& folder, const FolderPlatform& platform,
                         const std::vector<LoadedLoader>& loaded) {
    FolderFacts facts{&folder,
                      plugin_copies_in(folder.copies, copy_reach(folder, platform.ansi_code_page)),
                      folder.loaders.empty() && folder.held_loaders.empty(),
                      false,
                      {},
                      platform.ansi_code_page};
    facts.path_outside_code_page =
        path_read_in_ansi(folder) && !fits_code_page(folder.path + L"\\", platform.ansi_code_page);
    for (std::size_t i = 0; i < folder.loaders.size(); ++i) {
        facts.loaders.push_back(loader_facts(folder, i));
    }
    if (!platform.under_wine) {
        return facts;
    }
    // Where a checked program reaches one of the loaders, one that no
    // program reaches needs no setting: the game never loads it.
    const bool any_reached =
        std::any_of(folder.programs.begin(), folder.programs.end(), [](const FolderProgram& p) {
            return std::any_of(p.reach.begin(), p.reach.end(),
                               [](LoaderReach reach) { return reach != LoaderReach::does_not_name; });
        });
    // Where Wine has no DLL of the loader's name, it loads the folder's
    // file whatever its settings.
    std::vector<std::size_t> settled_by_wine;
    for (std::size_t i = 0; i < folder.loaders.size(); ++i) {
        if (any_reached && programs_reaching(folder, i).empty()) {
            continue;
        }
        if (!folder.loaders[i].sixty_four_bit &&
            wine_has_own_dll(*platform.wine_settings, folder.loaders[i].name)) {
            settled_by_wine.push_back(i);
        }
    }
    // A check started apart from the game never sees the launch options
    // that Steam gives the game: they are read from Steam's own files.
    if (!settled_by_wine.empty() && platform.steam_files != nullptr) {
        facts.steam = steam_launch(folder.path, *platform.steam_files);
    }
    for (const std::size_t i : settled_by_wine) {
        const std::optional<SteamOverride> steam =
            steam_override(facts.steam, path_in(folder.path, folder.loaders[i].name));
        if (steam && steam->order == WineLoadOrder::native_then_builtin) {
            facts.steam_sets.push_back({i, steam->modes});
        }
        add_wine_notes(folder, i, loaded, *platform.wine_settings, steam, facts.wine_notes);
    }
    return facts;
}

}  // namespace check
