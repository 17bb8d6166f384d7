#pragma once

// The kinds of plugin loader that the check knows, as data: how each is
// known (the names its version resource gives, or texts its file holds)
// and what it does (where it looks and from which folder, which names it
// loads, the settings it reads, the companion it needs, when it loads). A
// loader holding ".asi" that matches no row is of a kind the check does not
// know, and nothing is said of what it loads. Another kind is one more row.

#include <string>
#include <string_view>
#include <vector>

namespace check {

// The folder that a loader's places are relative to.
enum class LoaderBase {
    own_folder,      // the folder it lies in
    program_folder,  // the folder of the program that loaded it
    working_folder,  // the folder the program was started from
};

// The file names it loads.
enum class LoaderNames {
    asi_any_case,       // names ending in .asi, in any case
    holding_asi_as_is,  // any name holding ".asi", in small letters as it is
};

// The settings files it reads, and how they combine.
enum class LoaderSettings {
    none,
    // [GlobalSets] and [FileLoader] of <its name>.ini, global.ini and the
    // global.ini of scripts\, plugins\ and update\, in that order, the last
    // file holding a key deciding.
    chained_global_sets,
    // scripts\global.ini [globalsets] loadplugins (1 when absent), over
    // which scripts\<program>\settings.ini [exclusivesets] loadplugins
    // decides when present and not -1; and that file's [excludes], file
    // names it skips, one a line, in any case.
    scripts_and_program,
};

// A text that a kind's file holds, in lowercase ASCII, found in any case;
// "{stem}" stands for the loader's file name without ".dll".
struct KindText {
    std::string lower;
    bool narrow_only;  // in narrow text only, as a loader of ANSI calls holds it
};

struct LoaderKind {
    const wchar_t* what;  // what the kind is, for the row's readers and the tests
    // Known by any of these as the FileDescription, InternalName or
    // ProductName of its version resource; else by all of `texts`. Where
    // the texts of several kinds match, the kind whose texts hold every
    // text of the other wins, else the one with more texts.
    std::vector<std::wstring> version_names;
    std::vector<KindText> texts;

    LoaderBase base;
    bool in_base;  // it looks in the base folder itself
    // Subfolders of the base it looks in, in order, each ending in a
    // backslash; "{program}" stands for the program's file name without
    // its extension.
    std::vector<std::wstring> subfolders;
    bool one_down;  // and one folder down inside each, unless its settings say not
    LoaderNames names;
    bool ansi_names;  // it finds and loads names through ANSI calls
    bool ansi_paths;  // and builds full paths, which the code page must spell
    LoaderSettings settings;
    // The game's own DLL it hands calls on to, renamed: its own file name
    // without ".dll" and this ("hooked.dll"); empty for none.
    std::wstring companion;
    bool needs_companion;  // without it, it loads nothing
    bool at_start_only;    // it loads only as the program starts: loaded later, never
    bool loads_later;      // it loads a few seconds after the program starts
};

// Every kind the check knows.
const std::vector<LoaderKind>& loader_kinds();

// A text of `kind` for the loader `name` ("dinput8.dll"), its stem filled in.
std::string kind_text_for(const KindText& text, std::wstring_view name);

// The kind that a loader is, given the names its version resource gives and
// which texts of each kind its file holds (found[k][t] for text t of kind
// k, as kind_text_for gives it); nullptr for none.
const LoaderKind* kind_of(const std::vector<std::wstring>& version_names,
                          const std::vector<std::vector<bool>>& found);

}  // namespace check
