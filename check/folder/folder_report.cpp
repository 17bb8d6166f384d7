#include "check/folder/folder_report.h"

#include <algorithm>
#include <atomic>

#include "check/folder/plugin_copies.h"
#include "check/platform/ansi_path.h"
#include "check/platform/file_names.h"
#include "check/platform/numbers.h"
#include "check/platform/printable.h"
#include "check/platform/two_threads.h"
#include "check/wine/wine_overrides.h"

namespace check {
namespace {

std::wstring without_extension(const std::wstring& name) {
    return name.substr(0, name.find_last_of(L'.'));
}

// "a", "a and b", "a, b and c".
std::wstring joined(const std::vector<std::wstring>& items) {
    std::wstring text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? L"" : i + 1 == items.size() ? L" and " : L", ") + items[i];
    }
    return text;
}

// Where a loader looks for .asi files, as its line tells it.
std::wstring places_text(const LoaderPlaces& places) {
    std::vector<std::wstring> where;
    if (places.beside) {
        where.emplace_back(L"here");
    }
    std::vector<std::wstring> subfolders;
    for (const std::wstring& subfolder : places.subfolders) {
        subfolders.push_back(printable(subfolder));
        where.push_back(L"in " + subfolders.back());
    }
    std::wstring text = where.empty() ? L" in no folder" : L" " + joined(where);
    if (places.one_down && !subfolders.empty()) {
        text += L", and one folder down inside " + joined(subfolders);
    }
    return text;
}

// The settings that differ from their defaults, after a loader's places.
std::wstring settings_text(const LoaderPlaces& places) {
    std::wstring text;
    for (const std::wstring& setting : places.settings) {
        text += (text.empty() ? L"; " : L", ") + printable(setting);
    }
    return text;
}

std::wstring loader_line(const Loader& loader) {
    const std::wstring head = L"  loader: " + printable(loader.name);
    if (!loader.places.loads && !loader.sixty_four_bit) {
        return head + L", which loads no .asi files: " + printable(loader.places.settings.front()) +
               L"; set it to 1";
    }
    return head + L", which looks for .asi files" + places_text(loader.places) +
           (loader.sixty_four_bit ? L", is a 64-bit DLL that a 32-bit game cannot load" : L"") +
           settings_text(loader.places);
}

// The loaders that can load the plugin into a 32-bit game: 32-bit ones
// that load .asi files at all.
bool loads_plugins(const Loader& loader) {
    return !loader.sixty_four_bit && loader.places.loads;
}

CopyReach copy_reach(const GameFolder& folder, unsigned code_page) {
    CopyReach reach;
    reach.code_page = code_page;
    for (const Loader& loader : folder.loaders) {
        if (loads_plugins(loader)) {
            reach.loaders.push_back({loader.places, loader.reads_ansi_names});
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

// The Wine notes, each for the load order that calls for it; {name} stands
// for the loader's file name, {stem} for it without its extension.
struct WineNote {
    WineLoadOrder order;
    const wchar_t* text;
};

constexpr WineNote kWineNotes[] = {
    {WineLoadOrder::builtin_first,
     L"  note: under Wine, {name} here is used only when set native then builtin; on Steam, add "
     L"WINEDLLOVERRIDES=\"{stem}=n,b\" %command% to the game's launch options"},
    {WineLoadOrder::native_only,
     L"  note: under Wine, {name} here is set native only, so the game cannot reach the system's own {name} "
     L"through it and fails; set it native then builtin: WINEDLLOVERRIDES=\"{stem}=n,b\" %command%"},
    {WineLoadOrder::disabled,
     L"  note: under Wine, {name} here is disabled, so the game cannot start; set it native then builtin: "
     L"WINEDLLOVERRIDES=\"{stem}=n,b\" %command%"},
};

// A note's text for the loader `name`.
std::wstring note_for(const wchar_t* text, const std::wstring& name) {
    std::wstring line = text;
    const std::pair<std::wstring, std::wstring> fills[] = {{L"{name}", printable(name)},
                                                           {L"{stem}", printable(without_extension(name))}};
    for (const auto& [mark, fill] : fills) {
        for (std::size_t at = line.find(mark); at != std::wstring::npos;
             at = line.find(mark, at + fill.size())) {
            line.replace(at, mark.size(), fill);
        }
    }
    return line;
}

// The names of the programs checked in the folder that import or name its
// loader `index`, once each, in name order.
std::vector<std::wstring> programs_reaching(const GameFolder& folder, std::size_t index) {
    std::vector<std::wstring> names;
    for (const FolderProgram& program : folder.programs) {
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

// Wine's notes for one loader: each that the setting of some program that
// reaches it calls for, naming those programs when not all of them; for a
// loader that no checked program reaches, as the settings without a
// program's own have it. A program seen running with the loader loaded
// from the folder has what it needs, whatever the settings the check
// reads: no note counts it, and none is given when it leaves no program.
void add_wine_notes(const GameFolder& folder, std::size_t index, const std::vector<LoadedLoader>& loaded,
                    const WineSettingsSource& settings, std::vector<std::wstring>& lines) {
    const Loader& loader = folder.loaders[index];
    const std::wstring dll_path = path_in(folder.path, loader.name);
    std::vector<std::wstring> programs = programs_reaching(folder, index);
    const std::size_t reaching = programs.size();
    programs.erase(std::remove_if(programs.begin(), programs.end(),
                                  [&](const std::wstring& program) {
                                      return seen_loaded(folder, program, loader, loaded);
                                  }),
                   programs.end());
    if (reaching != 0 && programs.empty()) {
        return;
    }
    std::vector<WineLoadOrder> orders;
    orders.reserve(programs.size() + 1);
    for (const std::wstring& program : programs) {
        orders.push_back(wine_load_order(dll_path, program, settings));
    }
    if (programs.empty()) {
        orders.push_back(wine_load_order(dll_path, L"", settings));
    }
    for (const WineNote& note : kWineNotes) {
        std::wstring those;
        std::size_t count = 0;
        for (std::size_t i = 0; i < orders.size(); ++i) {
            if (orders[i] == note.order) {
                those += (count++ == 0 ? L"" : L", ") + (programs.empty() ? L"" : printable(programs[i]));
            }
        }
        if (count == 0) {
            continue;
        }
        std::wstring line = note_for(note.text, loader.name);
        if (count < orders.size() || programs.size() < reaching) {
            line += L", for " + those;
        }
        lines.push_back(std::move(line));
    }
}

// The folder's loaders and its copies at once: the walk for the copies
// waits mostly on the platform, while reading the loaders waits on the
// disk and searches their bytes.
void find_loaders_and_copies(GameFolder& folder) {
    std::atomic<int> next{0};
    auto take_tasks = [&] {
        for (int task; (task = next++) < 2;) {
            if (task == 0) {
                folder.copies = find_plugin_copies(folder.path);
            } else {
                folder.loaders = loaders_in(folder.path, folder.held_loaders);
            }
        }
    };
    run_on_two_threads(take_tasks);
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

std::vector<std::wstring> held_loader_lines(const GameFolder& folder) {
    std::vector<std::wstring> lines;
    for (const std::wstring& name : folder.held_loaders) {
        lines.push_back(L"  loader: " + printable(name) +
                        L", which cannot be read now: another program holds it; close it and check again");
    }
    return lines;
}

FolderPlatform this_platform() {
    return {running_under_wine(), ansi_code_page(), &this_system_wine_settings()};
}

std::vector<std::wstring> folder_block(const GameFolder& folder, const FolderPlatform& platform,
                                       const std::vector<LoadedLoader>& loaded) {
    const std::wstring shown_path = folder.path + L"\\";
    std::vector<std::wstring> lines{printable(shown_path)};

    const PluginCopies copies = plugin_copies_in(folder.copies, copy_reach(folder, platform.ansi_code_page));
    lines.insert(lines.end(), copies.lines.begin(), copies.lines.end());

    for (const Loader& loader : folder.loaders) {
        lines.push_back(loader_line(loader));
    }
    const std::vector<std::wstring> held = held_loader_lines(folder);
    lines.insert(lines.end(), held.begin(), held.end());
    if (folder.loaders.empty() && folder.held_loaders.empty()) {
        lines.push_back(L"  loader: none: no DLL here looks for .asi files");
    }

    if (copies.count > 1) {
        lines.push_back(L"  note: " + decimal(static_cast<std::uint32_t>(copies.count)) +
                        L" copies of Vasperine.asi; a loader loads each of them; keep one");
    }
    if (path_read_in_ansi(folder) && !fits_code_page(shown_path, platform.ansi_code_page)) {
        lines.push_back(
            L"  note: this folder's path has characters outside the system's ANSI code page; loaders that "
            L"read "
            L"ANSI paths cannot load plugins from here");
    }
    if (platform.under_wine) {
        for (std::size_t i = 0; i < folder.loaders.size(); ++i) {
            // Where Wine has no DLL of the loader's name, it loads the
            // folder's file whatever its settings.
            if (!folder.loaders[i].sixty_four_bit &&
                wine_has_own_dll(*platform.wine_settings, folder.loaders[i].name)) {
                add_wine_notes(folder, i, loaded, *platform.wine_settings, lines);
            }
        }
    }
    return lines;
}

}  // namespace check
