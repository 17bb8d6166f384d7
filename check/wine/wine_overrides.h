#pragma once

// Whether Wine would load a folder's own copy of a DLL. Under Wine a plugin
// loader that stands in for a system DLL runs only when that DLL is set to
// load native first, since Wine otherwise takes its own builtin one; and
// it can hand the game's calls on to the system's own DLL only when the
// builtin one may load too.

#include <optional>
#include <string>
#include <string_view>

#include "check/platform/wine_settings.h"

namespace check {

// Whether Wine has a DLL of its own by the name `dll_name`: the system
// folder holds a file (not a folder) of that name. For another name Wine
// has nothing to take in place of the folder's file, whatever its settings.
bool wine_has_own_dll(const WineSettingsSource& settings, std::wstring_view dll_name);

// How Wine's settings have it load a DLL.
enum class WineLoadOrder {
    builtin_first,        // its own DLL first
    native_then_builtin,  // the folder's file first, its own one after it
    native_only,          // the folder's file, and never its own one
    disabled,             // neither: a program that imports it does not start
};

// The load modes of one setting (`n,b`, `native builtin`, `b`, none...),
// as Wine 8 reads them: words between spaces, commas and tabs, each
// counted by its first letter, `n` or `N` native, `b` or `B` builtin, any
// other passed over. The first mode decides which DLL loads first; the
// second of the two ends the setting, and a native first that no builtin
// follows leaves Wine's own DLL out. A setting of no mode, as an empty
// one, disables the DLL.
WineLoadOrder load_order_of(std::wstring_view modes);

// The modes that Wine 8 reads from a registry value: its bytes taken as
// text, whatever its type, up to its first zero; nullopt, as for no value,
// where the value is too large for the buffer Wine reads it into (a text
// of 34 characters or more).
std::optional<std::wstring> modes_in_value(const RawRegistryValue& value);

// The names by which Wine's settings give the DLL at a path, in the order
// in which Wine 8 looks for them, each in the environment, then in the
// program's own key, then in the key for every program: the DLL's path
// without ".dll" (when it has a folder: a setting for the DLL there only),
// then its name after a '*' ("*dinput8"), then its bare name ("dinput8").
// Names compare in any case, with or without ".dll".
//
// What an overrides string of WINEDLLOVERRIDES's form says of the DLL at
// `dll_path` (its name, or its full path), by the first of its names that
// the string gives; nullopt when it gives none. Entries `names=modes` are
// separated by `;`, names by the same separators as modes. Where two
// entries give the same name, the later one counts, as a setting given
// again replaces the one before.
std::optional<WineLoadOrder> load_order_in(std::wstring_view overrides, std::wstring_view dll_path);

// The load order that Wine gives the DLL at `dll_path` in the program whose
// file is named `program` ("game.exe"; empty for no program's own
// settings), by the first of its names that some place of `settings`
// gives: WINEDLLOVERRIDES, whole at any length, a value of
// HKCU\Software\Wine\AppDefaults\<program>\DllOverrides, a value of
// HKCU\Software\Wine\DllOverrides, each value as modes_in_value reads it.
WineLoadOrder wine_load_order(std::wstring_view dll_path, std::wstring_view program,
                              const WineSettingsSource& settings = this_system_wine_settings());

}  // namespace check
