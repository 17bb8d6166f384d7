#pragma once

// Where a plugin loader looks for .asi files: the places its file names,
// and, for a loader that reads settings files, what those settings change.

#include <string>
#include <string_view>
#include <vector>

#include "check/folder/loader_kinds.h"

namespace check {

// The words of a loader's file that say where it looks, each found as a
// word of its own.
struct LoaderWords {
    bool plugins = false;    // it also looks in plugins\ .
    bool scripts = false;    // in scripts\ .
    bool update = false;     // in update\ .
    bool recursive = false;  // and one folder down inside each of those
    bool settings = false;   // it reads its settings files
};

// A setting as a loader's settings file holds it.
struct SettingTold {
    std::wstring file;  // relative to the loader's folder, "scripts\\global.ini"
    std::wstring key;
    std::wstring value;  // as the file spells it
};

struct LoaderPlaces {
    bool loads = true;                      // false: a setting makes it load nothing
    bool beside = true;                     // it looks in its own folder, the game's
    std::vector<std::wstring> subfolders;   // relative, each ending in a backslash, in the order it looks
    bool one_down = false;                  // and one folder down inside each subfolder
    std::vector<std::wstring> extra_files;  // files it loads besides, relative to its folder
    // Each setting that differs from its default, in the order of the
    // settings; when it loads nothing, the one that stops it.
    std::vector<SettingTold> settings;
    // Its settings files that another program holds unread, relative to
    // its folder, in the order it reads them: what they set is not known.
    std::vector<std::wstring> held_settings;
    // From which folder it looks, and which names it loads there.
    LoaderBase base = LoaderBase::own_folder;
    LoaderNames names = LoaderNames::asi_any_case;
    // For one program: the names it skips there, in any case, and the
    // settings file that lists them; that file's settings that differ from
    // their defaults.
    std::vector<std::wstring> excluded;
    std::wstring excluded_by;
    std::vector<SettingTold> program_settings;
    // The companion that it needs and that is not there ("xhooked.dll"),
    // for which it loads nothing.
    std::wstring missing_companion;
};

// Where the loader `name` ("dinput8.dll") in `folder`, a full path, looks,
// from its words and, when it reads them, its settings files.
LoaderPlaces loader_places(const std::wstring& folder, const std::wstring& name, const LoaderWords& words);

// Whether the loader loads the file at `relative_path` from its folder,
// which lies in `relative_folder` ("" or ending in a backslash).
bool reaches(const LoaderPlaces& places, std::wstring_view relative_folder, std::wstring_view relative_path);

}  // namespace check
