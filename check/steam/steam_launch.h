#pragma once

// What Steam will set for a game that it starts under Proton: its launch
// options, found read-only in Steam's own files and Proton's prefix, for a
// check that runs apart from the game (through protontricks-launch, or in
// the prefix from a terminal), which never sees them in its environment.

#include <cstdint>
#include <optional>
#include <string>

#include "check/platform/read_only_source.h"
#include "check/wine/wine_overrides.h"

namespace check {

enum class SteamFinding {
    // No Steam library holds the game's folder (another launcher, plain
    // Wine): Steam sets nothing for it.
    not_steam,
    // Steam started this process as the game (SteamAppId is set): what
    // Steam sets is in its own environment already.
    own_environment,
    // A Steam game whose launch options could not be read: no AppID, no
    // Steam root that lists its library, or no user's settings readable.
    unreadable,
    // The launch options were read (`options`, empty when there are none).
    found,
};

struct SteamLaunch {
    SteamFinding finding = SteamFinding::not_steam;
    std::wstring app_id;        // when known
    std::wstring root;          // the Steam root whose files were read, when found
    std::uint32_t account = 0;  // the user whose settings decided, when found
    std::wstring options;       // as typed, Steam's escapes read
};

// The launch options of the game whose folder is `game_folder` (a full
// path, as the check names it; a folder inside the game's own will do).
//
// The AppID: STEAM_COMPAT_APP_ID, else STEAM_APPID (protontricks-launch),
// else the number after compatdata\ in WINECONFIGDIR (the prefix), else the
// appmanifest of the game's library whose installdir is the game's folder,
// else the one subkey of the prefix's HKCU\Software\Valve\Steam\Apps; an
// AppID whose appmanifest in the game's library names another folder is
// another game's, and passed over.
//
// The Steam root: the first that lists the game's library in its
// steamapps\libraryfolders.vdf, of STEAM_COMPAT_CLIENT_INSTALL_PATH, entry
// "0" of the library list that Proton copies into the prefix (under
// C:\Program Files (x86)\Steam), the game's library itself, and the roots
// that Steam and its Flatpak keep under WINEHOMEDIR.
//
// The user: the appmanifest's LastOwner (the low 32 bits of its SteamID64)
// first, then each other folder in userdata in number order; the first
// whose config\localconfig.vdf holds the app's key (UserLocalConfigStore >
// Software > Valve > Steam > apps > <AppID>, keys in any case) decides,
// and no LaunchOptions there means none. When some user's file was read
// and none holds the key, the game has no options either.
SteamLaunch steam_launch(const std::wstring& game_folder, const ReadOnlySource& source);

// What the options' shell prefix sets for the DLL at `dll_path` (its name,
// or its full path) in WINEDLLOVERRIDES, read as Wine reads it.
struct SteamOverride {
    WineLoadOrder order;
    std::wstring modes;  // of the entry that decides, as typed: "n,b"
};
std::optional<SteamOverride> steam_override(const SteamLaunch& launch, std::wstring_view dll_path);

// The largest files read: Steam's user settings grow with the games played.
inline constexpr std::size_t kSteamSettingsCap = 32u << 20;
inline constexpr std::size_t kSteamSmallFileCap = 1u << 20;

}  // namespace check
