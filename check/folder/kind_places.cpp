/*
 * Works out where a loader looks for .asi files, then answers whether it loads a given one.
 * kind_places builds the places for the folder from the kind's row and the global settings;
 * program_places copies them and adds what one program changes. The questions at the end are
 * answered from the finished LoaderPlaces, so they need the program's places wherever its own
 * folders, settings or exclusions are to count.
 */
#include "check/folder/kind_places.h"

#include <algorithm>

#include "check/platform/file_names.h"
#include "check/platform/settings_file.h"

namespace check {
namespace {

constexpr std::wstring_view kProgramMark = L"{program}";
constexpr std::wstring_view kAsi = L".asi";

// The words of a loader's file that 1.4.0 read where it looks by, as the
// most widely used kind holds them.
LoaderWords words_of(const LoaderKind& kind) {
    LoaderWords words;
    for (const std::wstring& subfolder : kind.subfolders) {
        words.plugins = words.plugins || subfolder == L"plugins\\";
        words.scripts = words.scripts || subfolder == L"scripts\\";
        words.update = words.update || subfolder == L"update\\";
    }
    words.recursive = kind.one_down;
    words.settings = kind.settings == LoaderSettings::chained_global_sets;
    return words;
}

// A number setting as the loader reads it: an absent or empty value keeps
// `fallback`, which the platform's call returns for it.
int number_or(const SettingsValue& value, int fallback) {
    return value.present && !value.text.empty() ? value.number : fallback;
}

const wchar_t* const kGlobalSettings = L"scripts\\global.ini";

bool holds_asi_as_is(std::wstring_view name) {
    return name.find(kAsi) != std::wstring_view::npos;
}

bool ends_in_asi(std::wstring_view name) {
    return has_extension(name, kAsi);
}

// Whether the folder is one of the places, whatever the name.
bool looks_in(const LoaderPlaces& places, std::wstring_view relative_folder) {
    // The places of 1.4.0 take a path for the files named besides: none
    // of the kinds here has them.
    return reaches(places, relative_folder, L"\n");
}

bool excluded(const LoaderPlaces& places, std::wstring_view name) {
    return std::any_of(places.excluded.begin(), places.excluded.end(),
                       [name](const std::wstring& each) { return same_name(each, name); });
}

}  // namespace

std::wstring companion_name(const std::wstring& name, const LoaderKind& kind) {
    return without_extension(name) + kind.companion;
}

LoaderPlaces kind_places(const std::wstring& folder, const std::wstring& name, const LoaderKind& kind,
                         const std::vector<std::wstring>& dlls) {
    LoaderPlaces places = loader_places(folder, name, words_of(kind));
    // The subfolders as the kind has them, but for those the settings
    // leave out; per-program ones come with the program.
    if (kind.settings != LoaderSettings::chained_global_sets) {
        // What loader_places filled in by 1.4.0's rules gives way to the kind's row. A row with
        // "scripts\" and "scripts\{program}\" leaves only "scripts\" here.
        places.subfolders.clear();
        for (const std::wstring& subfolder : kind.subfolders) {
            if (subfolder.find(kProgramMark) == std::wstring::npos) {
                places.subfolders.push_back(subfolder);
            }
        }
        places.beside = kind.in_base;
    }
    places.base = kind.base;
    places.names = kind.names;
    if (kind.settings == LoaderSettings::scripts_and_program) {
        if (settings_file_held(path_in(folder, kGlobalSettings))) {
            places.held_settings.emplace_back(kGlobalSettings);
        }
        const SettingsValue value =
            settings_value(path_in(folder, kGlobalSettings), L"globalsets", L"loadplugins");
        const int load = number_or(value, 1);
        // Any value but 1 is recorded, though only 0 stops the loading: 2 is listed among the
        // settings and still loads.
        if (load != 1) {
            places.settings.push_back({kGlobalSettings, L"loadplugins", value.text});
        }
        places.loads = load != 0;
    }
    if (kind.needs_companion && !kind.companion.empty()) {
        const std::wstring companion = companion_name(name, kind);
        const bool there = std::any_of(dlls.begin(), dlls.end(), [&companion](const std::wstring& dll) {
            return same_name(dll, companion);
        });
        if (!there) {
            places.missing_companion = companion;
            // Set after the settings are read, so that a missing companion wins over
            // loadplugins=1.
            places.loads = false;
        }
    }
    return places;
}

LoaderPlaces program_places(const std::wstring& folder, const LoaderPlaces& places, const LoaderKind& kind,
                            std::wstring_view program) {
    LoaderPlaces own = places;
    const std::wstring stem = without_extension(program);
    for (const std::wstring& subfolder : kind.subfolders) {
        const std::size_t mark = subfolder.find(kProgramMark);
        if (mark != std::wstring::npos) {
            // For "game.exe", "scripts\{program}\" becomes "scripts\game\".
            own.subfolders.push_back(std::wstring(subfolder).replace(mark, kProgramMark.size(), stem));
        }
    }
    // A missing companion must end it here: further down, the program's own loadplugins=1 would
    // set loads to true again.
    if (kind.settings != LoaderSettings::scripts_and_program || !own.missing_companion.empty()) {
        return own;
    }
    const std::wstring file = L"scripts\\" + stem + L"\\settings.ini";
    const std::wstring path = path_in(folder, file);
    if (settings_file_held(path)) {
        own.held_settings.push_back(file);
    }
    const SettingsValue exclusive = settings_value(path, L"exclusivesets", L"loadplugins");
    // -1, whether written out or standing for an absent value, leaves the folder's answer as it
    // is. With loadplugins 0 in global.ini and 1 here, the loader does load for this program.
    const int load = number_or(exclusive, -1);
    if (load != -1) {
        own.loads = load != 0;
        own.program_settings.push_back({file, L"loadplugins", exclusive.text});
    }
    for (const std::wstring& line : settings_section_lines(path, L"excludes")) {
        const std::size_t first = line.find_first_not_of(L" \t");
        // A line of blanks names no file. In others the blanks at both ends go and those inside
        // stay: "  my mod.asi " gives "my mod.asi".
        if (first != std::wstring::npos) {
            own.excluded.push_back(line.substr(first, line.find_last_not_of(L" \t") - first + 1));
        }
    }
    if (!own.excluded.empty()) {
        own.excluded_by = file;
    }
    return own;
}

bool loads_file(const LoaderPlaces& places, std::wstring_view relative_folder, std::wstring_view name) {
    if (!places.loads || !places.missing_companion.empty() || excluded(places, name)) {
        return false;
    }
    if (places.names == LoaderNames::holding_asi_as_is) {
        // Here .asi may stand anywhere in the name but must be in small letters: "mod.asi.bak"
        // passes, "mod.ASI" does not.
        return holds_asi_as_is(name) && looks_in(places, relative_folder);
    }
    std::wstring path(relative_folder);
    path += name;
    // The joined path, "plugins\mod.asi" for "plugins\" and "mod.asi", goes along because 1.4.0's
    // places can also take in single files by path.
    return ends_in_asi(name) && reaches(places, relative_folder, path);
}

bool loads_but_for_case(const LoaderPlaces& places, std::wstring_view relative_folder,
                        std::wstring_view name) {
    // An excluded name gives false, since a change of case alone would not get it loaded.
    return places.loads && places.names == LoaderNames::holding_asi_as_is && ends_in_asi(name) &&
           !holds_asi_as_is(name) && !excluded(places, name) && looks_in(places, relative_folder);
}

bool loads_but_for_exclusion(const LoaderPlaces& places, std::wstring_view relative_folder,
                             std::wstring_view name) {
    // Clearing the list on a copy leaves loads_file's other tests in force. For a loader of small
    // letters, an excluded "mod.ASI" is thus false both here and in loads_but_for_case: two things
    // keep it from loading, not one.
    LoaderPlaces without = places;
    without.excluded.clear();
    return excluded(places, name) && loads_file(without, relative_folder, name);
}

}  // namespace check
