#include "check/folder/folder_report.h"

#include <algorithm>

#include "check/folder/plugin_copies.h"
#include "check/platform/ansi_path.h"
#include "check/platform/file_names.h"
#include "check/platform/numbers.h"
#include "check/platform/printable.h"
#include "check/platform/wine_overrides.h"

namespace check {
namespace {

std::wstring without_extension(const std::wstring& name) {
    return name.substr(0, name.find_last_of(L'.'));
}

// Where a loader looks for .asi files, as its line tells it.
std::wstring places_text(const Loader& loader) {
    if (loader.looks_in_plugins && loader.looks_in_scripts) {
        return L" here, in plugins\\ and in scripts\\";
    }
    if (loader.looks_in_plugins) {
        return L" here and in plugins\\";
    }
    if (loader.looks_in_scripts) {
        return L" here and in scripts\\";
    }
    return L" here";
}

CopyReach copy_reach(const GameFolder& folder, unsigned code_page) {
    CopyReach reach;
    reach.code_page = code_page;
    for (const Loader& loader : folder.loaders) {
        if (!loader.sixty_four_bit) {
            reach.any_loader = true;
            reach.plugins = reach.plugins || loader.looks_in_plugins;
            reach.scripts = reach.scripts || loader.looks_in_scripts;
        }
    }
    return reach;
}

// The Wine notes, each for the load order that calls for it.
struct WineNote {
    WineLoadOrder order;
    const wchar_t* before_name;
    const wchar_t* before_stem;
    const wchar_t* after_stem;
};

constexpr WineNote kWineNotes[] = {
    {WineLoadOrder::builtin_first, L"  note: under Wine, ",
     L" here is used only when set native then builtin; on Steam, add WINEDLLOVERRIDES=\"",
     L"=n,b\" %command% to the game's launch options"},
    {WineLoadOrder::native_only, L"  note: under Wine, ",
     L" here is set native only, so it cannot hand the game's calls on to the system's own; set it native "
     L"then builtin: WINEDLLOVERRIDES=\"",
     L"=n,b\" %command%"},
};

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

// Wine's notes for one loader: each that the setting of some program that
// reaches it calls for, naming those programs when not all of them; for a
// loader that no checked program reaches, as the settings without a
// program's own have it.
void add_wine_notes(const GameFolder& folder, std::size_t index, std::vector<std::wstring>& lines) {
    const Loader& loader = folder.loaders[index];
    const std::wstring dll_path = path_in(folder.path, loader.name);
    const std::vector<std::wstring> programs = programs_reaching(folder, index);
    std::vector<WineLoadOrder> orders;
    orders.reserve(programs.size() + 1);
    for (const std::wstring& program : programs) {
        orders.push_back(wine_load_order(dll_path, program));
    }
    if (programs.empty()) {
        orders.push_back(wine_load_order(dll_path, L""));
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
        std::wstring line = note.before_name + printable(loader.name) + note.before_stem +
                            printable(without_extension(loader.name)) + note.after_stem;
        if (count < orders.size()) {
            line += L", for " + those;
        }
        lines.push_back(std::move(line));
    }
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
    std::vector<std::wstring> held;
    std::vector<Loader> loaders = loaders_in(path, held);
    folders_.push_back({path, std::move(loaders), {}, std::move(held)});
    return folders_.back();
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
    return {running_under_wine(), ansi_code_page(), system_folder()};
}

std::vector<std::wstring> folder_block(const GameFolder& folder, const FolderPlatform& platform) {
    const std::wstring shown_path = folder.path + L"\\";
    std::vector<std::wstring> lines{printable(shown_path)};

    const PluginCopies copies = plugin_copies_in(folder.path, copy_reach(folder, platform.ansi_code_page));
    lines.insert(lines.end(), copies.lines.begin(), copies.lines.end());

    for (const Loader& loader : folder.loaders) {
        lines.push_back(L"  loader: " + printable(loader.name) + L", which looks for .asi files" +
                        places_text(loader) +
                        (loader.sixty_four_bit ? L", is a 64-bit DLL that a 32-bit game cannot load" : L""));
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
    if (!fits_code_page(shown_path, platform.ansi_code_page)) {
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
                wine_has_own_dll(platform.system_folder, folder.loaders[i].name)) {
                add_wine_notes(folder, i, lines);
            }
        }
    }
    return lines;
}

}  // namespace check
