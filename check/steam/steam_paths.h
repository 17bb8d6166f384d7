#pragma once

// The paths that Steam, Proton and Wine give, in the form the check opens
// them by. Native Steam's files and the Unix environment hold Unix paths,
// which Proton's prefix reaches through drive Z:, mapped to "/"; Wine gives
// its own folders as NT paths (\??\Z:\home\...).

#include <optional>
#include <string>
#include <string_view>

namespace check {

// `given` as a Windows path: "/home/a/b" as "Z:\home\a\b", "\??\Z:\x" and
// "\\?\Z:\x" as "Z:\x", "\??\unix/home/a" as "Z:\home\a"; slashes as
// backslashes, no doubled one, and none at the end but a drive's own.
std::wstring windows_path(std::wstring_view given);

// Whether two paths, each in any of the forms above, name the same place
// as Windows compares names: in any case.
bool same_path(std::wstring_view a, std::wstring_view b);

// Where a game's folder stands in a Steam library: the library (the folder
// that holds steamapps\) and the name of the game's folder under
// steamapps\common\, its installdir; none when no steamapps\common\ holds
// it. A program in a folder deeper inside the game's is in the same game.
struct LibraryPlace {
    std::wstring library;
    std::wstring install_folder;
};
std::optional<LibraryPlace> library_place(std::wstring_view game_folder);

// The AppID in a Proton prefix's path: the number after its last
// compatdata\ ("...\steamapps\compatdata\480\pfx" gives "480").
std::optional<std::wstring> compatdata_app_id(std::wstring_view prefix_path);

// Whether `text` is an AppID or an account id: decimal digits only, not
// all zero, at most ten of them.
bool is_steam_number(std::wstring_view text);

}  // namespace check
