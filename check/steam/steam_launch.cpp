/*
 * Works out a game's Steam launch options from its folder, and reads from them how Wine is to load
 * a DLL. steam_launch goes step by step: the library the folder lies in, the game's AppID, the
 * Steam root that lists that library, then the users' localconfig.vdf files, each step needing the
 * one before. It stops at the first of these steps that fails, and the finding it returns, with
 * the fields filled so far, tells how far it came. steam_override works on that result alone.
 * Files, variables and registry keys are all reached through the ReadOnlySource given.
 */
#include "check/steam/steam_launch.h"

#include <algorithm>
#include <vector>

#include "check/platform/file_names.h"
#include "check/steam/launch_options.h"
#include "check/steam/steam_paths.h"
#include "check/steam/utf8_text.h"
#include "check/steam/vdf.h"

namespace check {
namespace {

// Where Steam keeps its root under a user's home: native, its link, and the
// Flatpak's two forms.
constexpr const wchar_t* kRootsUnderHome[] = {
    L".local\\share\\Steam",
    L".steam\\steam",
    L".var\\app\\com.valvesoftware.Steam\\.local\\share\\Steam",
    L".var\\app\\com.valvesoftware.Steam\\data\\Steam",
};

// The copy of the library list that Proton writes into its prefix.
constexpr const wchar_t* kPrefixLibraryList =
    L"C:\\Program Files (x86)\\Steam\\steamapps\\libraryfolders.vdf";
constexpr const wchar_t* kPrefixAppsKey = L"Software\\Valve\\Steam\\Apps";

// The most entries read of a folder, and manifests opened to find a game.
constexpr std::size_t kMostEntries = 100000;
constexpr std::size_t kMostManifests = 4096;
constexpr std::size_t kMostSubkeys = 64;

// The low 32 bits of a SteamID64 are its account's id, the name of the
// account's folder in userdata\.
constexpr std::uint64_t kAccountIdBits = 0xFFFFFFFFu;

std::optional<VdfNode> read_file(const ReadOnlySource& source, const std::wstring& path, std::size_t cap,
                                 const std::vector<std::string_view>& kept = {}) {
    const std::optional<std::string> bytes = source.file(path, cap);
    if (!bytes) {
        return std::nullopt;
    }
    return read_vdf(*bytes, kept);
}

// A variable set to nothing counts as not set, so that the callers go on to their next source.
std::optional<std::wstring> set_variable(const ReadOnlySource& source, const wchar_t* name) {
    std::optional<std::wstring> value = source.variable(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

// A game's appmanifest_<AppID>.acf: its AppState block.
struct Manifest {
    std::wstring install_folder;  // empty when it names none
    std::optional<std::uint64_t> last_owner;
};

std::optional<std::uint64_t> decimal_number(std::string_view text) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    for (const char digit : text) {
        const std::uint64_t next = number * 10 + static_cast<std::uint64_t>(digit - '0');
        // A sum that passes 64 bits has wrapped: 18446744073709551616 comes out as 0, and 0 / 10
        // is not the 1844674407370955161 it was made from.
        if (next / 10 != number) {
            return std::nullopt;
        }
        number = next;
    }
    return number;
}

std::wstring manifest_path(const std::wstring& library, const std::wstring& app_id) {
    return library + L"\\steamapps\\appmanifest_" + app_id + L".acf";
}

// Gives nothing when the file cannot be read or has no AppState block; a block without installdir
// or LastOwner still gives a manifest, with that field empty.
std::optional<Manifest> read_manifest(const ReadOnlySource& source, const std::wstring& path) {
    const std::optional<VdfNode> file = read_file(source, path, kSteamSmallFileCap);
    const VdfNode* state = file ? file->child("AppState") : nullptr;
    if (state == nullptr || !state->block) {
        return std::nullopt;
    }
    Manifest manifest;
    if (const std::string* folder = state->value_of("installdir")) {
        manifest.install_folder = wide_from_utf8(*folder);
    }
    if (const std::string* owner = state->value_of("LastOwner")) {
        manifest.last_owner = decimal_number(*owner);
    }
    return manifest;
}

struct App {
    std::wstring id;
    std::optional<Manifest> manifest;  // of the game's library, when read
};

// An AppID found elsewhere, unless the game's library holds its manifest
// and it names another folder: then it is another game's.
std::optional<App> app_if_this_game(const ReadOnlySource& source, const LibraryPlace& place,
                                    const std::optional<std::wstring>& id) {
    // The id comes from a variable, a path or a registry key and goes into a file name next, so
    // its form is checked first.
    if (!id || !is_steam_number(*id)) {
        return std::nullopt;
    }
    App app{*id, read_manifest(source, manifest_path(place.library, *id))};
    // Only a manifest that names another folder speaks against the id. Where none can be read, or
    // it names no folder, the id is accepted, so App::manifest may be empty.
    if (app.manifest && !app.manifest->install_folder.empty() &&
        !same_name(app.manifest->install_folder, place.install_folder)) {
        return std::nullopt;
    }
    return app;
}

// The AppID of the manifest in the game's library whose installdir is the
// game's folder, the lowest AppID first where two name it.
std::optional<App> app_by_manifests(const ReadOnlySource& source, const LibraryPlace& place) {
    constexpr std::wstring_view kStart = L"appmanifest_";
    constexpr std::wstring_view kEnd = L".acf";
    std::vector<std::wstring> ids;
    for (const std::wstring& name : source.entries(place.library + L"\\steamapps", kMostEntries)) {
        // At least one character must stand between the two ends: appmanifest_.acf has 16, just
        // the 12 and 4 of the ends, and is passed over. appmanifest_1234.acf has 20 and leaves the
        // 4 of 1234.
        if (name.size() > kStart.size() + kEnd.size() && same_name(name.substr(0, kStart.size()), kStart) &&
            has_extension(name, kEnd)) {
            const std::wstring id = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
            if (is_steam_number(id)) {
                ids.push_back(id);
            }
        }
    }
    // Numbers without leading zeros sort by value this way: 99 comes before 100 by its length,
    // where plain text order would put it after.
    std::sort(ids.begin(), ids.end(), [](const std::wstring& a, const std::wstring& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    // Cut after the sort, so that past the limit it is the highest AppIDs that go unread.
    ids.resize(std::min(ids.size(), kMostManifests));
    for (const std::wstring& id : ids) {
        std::optional<Manifest> manifest = read_manifest(source, manifest_path(place.library, id));
        if (manifest && same_name(manifest->install_folder, place.install_folder)) {
            return App{id, std::move(manifest)};
        }
    }
    return std::nullopt;
}

// The environment is asked first, then the prefix's path, the library's manifests and at last the
// registry; the first id that stands ends the search. All but the manifest search go through
// app_if_this_game, so an id that belongs to another game's folder is refused and the next source
// gets its turn.
std::optional<App> find_app(const ReadOnlySource& source, const LibraryPlace& place) {
    for (const wchar_t* name : {L"STEAM_COMPAT_APP_ID", L"STEAM_APPID"}) {
        if (std::optional<App> app = app_if_this_game(source, place, set_variable(source, name))) {
            return app;
        }
    }
    if (const std::optional<std::wstring> prefix = set_variable(source, L"WINECONFIGDIR")) {
        if (std::optional<App> app = app_if_this_game(source, place, compatdata_app_id(*prefix))) {
            return app;
        }
    }
    if (std::optional<App> app = app_by_manifests(source, place)) {
        return app;
    }
    std::vector<std::wstring> keys;
    for (const std::wstring& key : source.registry_subkeys(kPrefixAppsKey, kMostSubkeys)) {
        if (is_steam_number(key)) {
            keys.push_back(key);
        }
    }
    // Several keys would not tell which one is this game's, so only a lone one is used.
    if (keys.size() == 1) {
        return app_if_this_game(source, place, keys.front());
    }
    return std::nullopt;
}

// The libraries that a Steam root's libraryfolders.vdf lists: each entry's
// "path" (new form), or the entry's own value (old form, which leaves out
// the root itself).
std::optional<std::vector<std::wstring>> listed_libraries(const ReadOnlySource& source,
                                                          const std::wstring& list_path) {
    const std::optional<VdfNode> file = read_file(source, list_path, kSteamSmallFileCap);
    const VdfNode* list = file ? file->child("libraryfolders") : nullptr;
    if (list == nullptr || !list->block) {
        return std::nullopt;
    }
    std::vector<std::wstring> libraries;
    for (const VdfNode& entry : list->children) {
        if (!decimal_number(entry.key)) {
            continue;
        }
        const std::string* path = entry.block ? entry.value_of("path") : &entry.value;
        if (path != nullptr && !path->empty()) {
            libraries.push_back(windows_path(wide_from_utf8(*path)));
        }
    }
    return libraries;
}

bool lists_library(const ReadOnlySource& source, const std::wstring& root, const std::wstring& library) {
    const std::optional<std::vector<std::wstring>> libraries =
        listed_libraries(source, root + L"\\steamapps\\libraryfolders.vdf");
    if (!libraries) {
        return false;
    }
    return same_path(root, library) ||
           std::any_of(libraries->begin(), libraries->end(),
                       [&library](const std::wstring& listed) { return same_path(listed, library); });
}

// Entry "0" of the prefix's library list: the Steam root, as Proton saw it.
std::optional<std::wstring> prefix_root(const ReadOnlySource& source) {
    const std::optional<VdfNode> file = read_file(source, kPrefixLibraryList, kSteamSmallFileCap);
    const VdfNode* list = file ? file->child("libraryfolders") : nullptr;
    const VdfNode* first = list != nullptr ? list->child("0") : nullptr;
    if (first == nullptr) {
        return std::nullopt;
    }
    const std::string* path = first->block ? first->value_of("path") : &first->value;
    if (path == nullptr || path->empty()) {
        return std::nullopt;
    }
    return wide_from_utf8(*path);
}

// The candidates run from what the environment and the prefix state to the usual places under the
// home folder. None is believed by itself: the root returned is the first whose own library list
// can be read and covers the game's library.
std::optional<std::wstring> find_root(const ReadOnlySource& source, const LibraryPlace& place) {
    std::vector<std::wstring> candidates;
    if (const std::optional<std::wstring> client =
            set_variable(source, L"STEAM_COMPAT_CLIENT_INSTALL_PATH")) {
        candidates.push_back(*client);
    }
    if (const std::optional<std::wstring> root = prefix_root(source)) {
        candidates.push_back(*root);
    }
    candidates.push_back(place.library);
    if (const std::optional<std::wstring> home = set_variable(source, L"WINEHOMEDIR")) {
        for (const wchar_t* under : kRootsUnderHome) {
            candidates.push_back(path_in(windows_path(*home), under));
        }
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::wstring root = windows_path(candidates[i]);
        // An earlier candidate with this path has already failed, or the loop would have returned,
        // so its list is not read again.
        const bool tried =
            std::any_of(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(i),
                        [&root](const std::wstring& before) { return same_path(before, root); });
        if (!root.empty() && !tried && lists_library(source, root, place.library)) {
            return root;
        }
    }
    return std::nullopt;
}

// The users whose settings are read, in order: the game's last owner's,
// then every other folder of userdata\, in number order.
std::vector<std::wstring> users_in_order(const ReadOnlySource& source, const std::wstring& root,
                                         const std::optional<Manifest>& manifest) {
    std::vector<std::wstring> users;
    if (manifest && manifest->last_owner) {
        // Keeps the low half: 4294967301, which is 2^32 + 5, gives account 5.
        const std::uint64_t account = *manifest->last_owner & kAccountIdBits;
        // An account of 0 names no user. steam_launch makes the same test for owner_first, and the
        // two must agree.
        if (account != 0) {
            users.push_back(std::to_wstring(account));
        }
    }
    std::vector<std::wstring> others;
    for (const std::wstring& name : source.entries(root + L"\\userdata", kMostEntries)) {
        if (is_steam_number(name) && std::find(users.begin(), users.end(), name) == users.end()) {
            others.push_back(name);
        }
    }
    std::sort(others.begin(), others.end(), [](const std::wstring& a, const std::wstring& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    users.insert(users.end(), others.begin(), others.end());
    return users;
}

// The text must be digits only, as nothing is tested here. Unlike decimal_number this does not
// fail on a number past 64 bits but wraps, and the low 32 bits come out right even so, since 2^64
// is a multiple of 2^32.
std::uint32_t account_number(const std::wstring& text) {
    std::uint64_t number = 0;
    for (const wchar_t digit : text) {
        number = number * 10 + static_cast<std::uint64_t>(digit - L'0');
    }
    return static_cast<std::uint32_t>(number & kAccountIdBits);
}

}  // namespace

SteamLaunch steam_launch(const std::wstring& game_folder, const ReadOnlySource& source) {
    SteamLaunch launch;
    // With SteamAppId set, no file is read: its value becomes the app_id as it stands, and the
    // root and options are not looked for.
    if (const std::optional<std::wstring> own = set_variable(source, L"SteamAppId")) {
        launch.finding = SteamFinding::own_environment;
        launch.app_id = *own;
        return launch;
    }
    const std::optional<LibraryPlace> place = library_place(game_folder);
    if (!place) {
        return launch;
    }
    // From here on the folder is known to lie in a library, so an early return below means that a
    // later step failed. Only the search through the users' settings changes this to found.
    launch.finding = SteamFinding::unreadable;
    const std::optional<App> app = find_app(source, *place);
    if (!app) {
        return launch;
    }
    launch.app_id = app->id;
    const std::optional<std::wstring> root = find_root(source, *place);
    if (!root) {
        return launch;
    }
    launch.root = *root;

    // Narrowed one character at a time, which is right as long as the id is plain digits. app_path
    // below holds a view of this string, so it has to stay alive and unchanged for the whole
    // search.
    const std::string app_key(app->id.begin(), app->id.end());
    // True exactly when users_in_order puts the owner at index 0; the loop relies on that to tell
    // the owner's file by i == 0.
    const bool owner_first =
        app->manifest && app->manifest->last_owner && (*app->manifest->last_owner & kAccountIdBits) != 0;
    const std::vector<std::string_view> app_path = {
        "UserLocalConfigStore", "Software", "Valve", "Steam", "apps", app_key};
    // The game's last owner's settings, when they cannot be read, may well
    // hold its options: another user's that lack the game's key say nothing.
    bool any_read = false;
    bool owner_unread = false;
    const std::vector<std::wstring> users = users_in_order(source, *root, app->manifest);
    for (std::size_t i = 0; i < users.size(); ++i) {
        const std::wstring& user = users[i];
        const std::wstring settings = *root + L"\\userdata\\" + user + L"\\config\\localconfig.vdf";
        const std::optional<VdfNode> file = read_file(source, settings, kSteamSettingsCap, app_path);
        if (!file) {
            owner_unread = owner_unread || (i == 0 && owner_first);
            continue;
        }
        any_read = true;
        // The first user whose settings hold the game's key ends the search, even when that key
        // has no LaunchOptions: the options then stay as they began.
        if (const VdfNode* game = file->find(app_path)) {
            launch.finding = SteamFinding::found;
            launch.account = account_number(user);
            if (const std::string* options = game->value_of("LaunchOptions")) {
                launch.options = wide_from_utf8(*options);
            }
            return launch;
        }
    }
    // No file that was read holds the game's key. That counts as found, with no options set, only
    // if at least one file was read and the owner's is not among the unread; otherwise the finding
    // stays unreadable.
    if (any_read && !owner_unread) {
        launch.finding = SteamFinding::found;
    }
    return launch;
}

std::optional<SteamOverride> steam_override(const SteamLaunch& launch, std::wstring_view dll_path) {
    if (launch.finding != SteamFinding::found) {
        return std::nullopt;
    }
    const std::optional<std::wstring> overrides =
        prefix_value(parse_launch_options(launch.options), L"WINEDLLOVERRIDES");
    if (!overrides) {
        return std::nullopt;
    }
    const std::optional<WineLoadOrder> order = load_order_in(*overrides, dll_path);
    if (!order) {
        return std::nullopt;
    }
    // The modes of the last entry that gives the DLL this order, as typed,
    // for the line that tells it.
    std::wstring_view rest = *overrides;
    // Goes from the last entry to the first. With d3d11=n;dinput8=n,b and d3d11.dll, the last
    // entry speaks of dinput8, so rest shrinks to d3d11=n, and the modes told are n.
    for (;;) {
        const std::size_t cut = rest.find_last_of(L';');
        const std::wstring_view entry = cut == std::wstring_view::npos ? rest : rest.substr(cut + 1);
        const std::size_t equals = entry.find(L'=');
        if (equals != std::wstring_view::npos && load_order_in(entry, dll_path) == order) {
            return SteamOverride{*order, std::wstring(entry.substr(equals + 1))};
        }
        // No single entry gave the order by itself: it is still returned, with its modes left
        // empty.
        if (cut == std::wstring_view::npos) {
            return SteamOverride{*order, L""};
        }
        rest = rest.substr(0, cut);
    }
}

}  // namespace check
