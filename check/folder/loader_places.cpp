#include "check/folder/loader_places.h"

#include <algorithm>

#include "check/platform/file_names.h"
#include "check/platform/settings_file.h"

namespace check {
namespace {

// What the settings that a loader reads decide, as the loader holds them
// once it has read its files.
struct Decided {
    bool loads = true;
    bool beside = true;
    bool one_down = true;
    bool update_folders = true;
    std::vector<std::wstring> extra_files;
    std::vector<std::wstring> update_replaced;
};

// One setting: where it lies, its default and what it decides. A number
// decides a flag, which is set when the number is not zero (or, for
// `set_when_zero`, when it is); a text is a list of names between '|'.
struct Setting {
    const wchar_t* section;
    const wchar_t* key;
    int default_number;
    const wchar_t* default_text;  // nullptr: a number
    bool Decided::*flag;
    bool set_when_zero;
    std::vector<std::wstring> Decided::*list;
};

constexpr Setting kSettings[] = {
    // 0: it loads no .asi file at all.
    {L"GlobalSets", L"LoadPlugins", 1, nullptr, &Decided::loads, false, nullptr},
    // Not 0: it leaves out its own folder, looking only in its subfolders.
    {L"GlobalSets", L"LoadFromScriptsOnly", 0, nullptr, &Decided::beside, true, nullptr},
    // 0: it leaves out the folders one down inside its subfolders.
    {L"GlobalSets", L"LoadRecursively", 1, nullptr, &Decided::one_down, false, nullptr},
    // Files it loads besides, relative to its folder.
    {L"GlobalSets", L"LoadExtraPlugins", 0, L"modloader\\modloader.asi", nullptr, false,
     &Decided::extra_files},
    // Folders it looks in in place of update\ .
    {L"FileLoader", L"OverloadFromFolder", 0, L"update", nullptr, false, &Decided::update_replaced},
    // 0: it leaves out update\ and the folders in its place.
    {L"GlobalSets", L"DontLoadFromDllMain", 1, nullptr, &Decided::update_folders, false, nullptr},
};

constexpr std::size_t kLoadPlugins = 0;

// The files it reads its settings from, beside it, in the order it reads
// them: the last that holds a key decides it. The first is named after the
// loader ("dinput8.ini").
constexpr const wchar_t* kSettingsFiles[] = {
    nullptr, L"global.ini", L"scripts\\global.ini", L"plugins\\global.ini", L"update\\global.ini",
};

std::wstring trimmed(std::wstring_view text) {
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos) {
        return {};
    }
    return std::wstring(text.substr(first, text.find_last_not_of(L" \t") - first + 1));
}

// A path as the list names it, with backslashes, without a leading ".\"
// or a trailing backslash.
std::wstring plain_path(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    while (path.rfind(L".\\", 0) == 0) {
        path.erase(0, 2);
    }
    while (!path.empty() && path.back() == L'\\') {
        path.pop_back();
    }
    return path;
}

// The names of a list between '|', each trimmed and its quotes taken off.
std::vector<std::wstring> list_items(std::wstring_view text) {
    std::vector<std::wstring> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find(L'|', start);
        std::wstring item = trimmed(text.substr(start, bar == std::wstring_view::npos ? bar : bar - start));
        item.erase(std::remove(item.begin(), item.end(), L'"'), item.end());
        item = plain_path(trimmed(item));
        if (!item.empty()) {
            items.push_back(std::move(item));
        }
        if (bar == std::wstring_view::npos) {
            return items;
        }
        start = bar + 1;
    }
}

bool same_names(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::wstring& x, const std::wstring& y) { return same_name(x, y); });
}

// Reads the settings, and tells each that differs from its default. A
// number is read as the loader reads it: each file is given the value of
// the files before it, which a file whose value gives no number keeps.
Decided read_settings(const std::wstring& folder, const std::wstring& name, LoaderPlaces& places) {
    const std::wstring own_file = without_extension(name) + L".ini";
    for (const wchar_t* each : kSettingsFiles) {
        const std::wstring shown = each == nullptr ? own_file : each;
        if (settings_file_held(path_in(folder, shown))) {
            places.held_settings.push_back(shown);
        }
    }
    Decided decided;
    SettingTold stopping;
    for (std::size_t s = 0; s < std::size(kSettings); ++s) {
        const Setting& setting = kSettings[s];
        const bool is_number = setting.default_text == nullptr;
        SettingsValue value;
        value.number = setting.default_number;
        std::wstring file;
        for (const wchar_t* each : kSettingsFiles) {
            const std::wstring shown = each == nullptr ? own_file : each;
            SettingsValue read =
                settings_value(path_in(folder, shown), setting.section, setting.key, value.number);
            if (read.present && (!is_number || !read.keeps_fallback)) {
                value = std::move(read);
                file = shown;
            }
        }
        bool differs = false;
        if (is_number) {
            decided.*setting.flag = (value.number != 0) != setting.set_when_zero;
            differs = value.number != setting.default_number;
        } else {
            const std::vector<std::wstring> defaults = list_items(setting.default_text);
            decided.*setting.list = value.present ? list_items(value.text) : defaults;
            differs = !same_names(decided.*setting.list, defaults);
        }
        if (differs) {
            SettingTold told{file, setting.key, value.text};
            if (s == kLoadPlugins && !decided.loads) {
                stopping = told;
            }
            places.settings.push_back(std::move(told));
        }
    }
    // A loader that loads nothing is told by the setting that stops it
    // alone; the others still decide where it would look, which a 64-bit
    // loader's line tells.
    if (!decided.loads) {
        places.settings = {std::move(stopping)};
    }
    return decided;
}

bool under(std::wstring_view relative_folder, const std::wstring& subfolder, bool one_down) {
    if (relative_folder.size() < subfolder.size() ||
        !same_name(relative_folder.substr(0, subfolder.size()), subfolder)) {
        return false;
    }
    const std::wstring_view rest = relative_folder.substr(subfolder.size());
    return rest.empty() || (one_down && rest.find(L'\\') == rest.size() - 1);
}

}  // namespace

LoaderPlaces loader_places(const std::wstring& folder, const std::wstring& name, const LoaderWords& words) {
    LoaderPlaces places;
    Decided decided;
    if (words.settings) {
        decided = read_settings(folder, name, places);
    } else {
        decided.update_replaced = {L"update"};
    }
    places.loads = decided.loads;
    places.beside = decided.beside;
    places.one_down = words.recursive && decided.one_down;
    if (words.plugins) {
        places.subfolders.emplace_back(L"plugins\\");
    }
    if (words.scripts) {
        places.subfolders.emplace_back(L"scripts\\");
    }
    if (words.update && decided.update_folders) {
        for (const std::wstring& each : decided.update_replaced) {
            places.subfolders.push_back(each + L'\\');
        }
    }
    places.extra_files = std::move(decided.extra_files);
    return places;
}

bool reaches(const LoaderPlaces& places, std::wstring_view relative_folder, std::wstring_view relative_path) {
    if (!places.loads) {
        return false;
    }
    if (relative_folder.empty() && places.beside) {
        return true;
    }
    const bool in_subfolder = std::any_of(
        places.subfolders.begin(), places.subfolders.end(),
        [&](const std::wstring& subfolder) { return under(relative_folder, subfolder, places.one_down); });
    return in_subfolder ||
           std::any_of(places.extra_files.begin(), places.extra_files.end(),
                       [relative_path](const std::wstring& file) { return same_name(file, relative_path); });
}

}  // namespace check
