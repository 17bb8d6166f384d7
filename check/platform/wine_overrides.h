#pragma once

// Whether Wine would load a folder's own copy of a DLL. Under Wine a plugin
// loader that stands in for a system DLL runs only when that DLL is set to
// load native first, since Wine otherwise takes its own builtin one.

#include <optional>
#include <string>
#include <string_view>

namespace check {

// This process runs under Wine: its ntdll.dll exports wine_get_version.
bool running_under_wine();

// True when the DLL `dll_name` (e.g. "dinput8.dll") is set to load native
// first: its first load mode is `n` or `native`, as this process's
// WINEDLLOVERRIDES gives it or, when that does not name it, as a value of
// HKCU\Software\Wine\DllOverrides named after it (`dinput8`, else
// `*dinput8`, in any case) gives it. The environment wins, as in Wine.
bool set_native_first(const std::wstring& dll_name);

// What an overrides string of WINEDLLOVERRIDES's form says of one DLL (its
// name, or a path to it): whether its first load mode is native; nullopt
// when it does not name it. Entries `names=modes` are separated by `;`,
// names by `,` (with or without `.dll`, in any case; a name with a folder
// is that of the DLL there only), modes by `,`: `n`, `native`, `b`,
// `builtin`, or none (disabled). Where two entries name the DLL, the later
// one counts, as a setting given again replaces the one before.
std::optional<bool> native_first_in(std::wstring_view overrides, std::wstring_view dll_name);

}  // namespace check
