// What Steam will set for a game under Proton, found in Steam's own files
// and Proton's prefix: the settings files' text, the launch options read as
// the shell reads them, the search for the game's AppID, Steam root and
// user in a Steam tree made up under Z:, and the one launch option that
// sets every loader.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "check/answer/answer.h"
#include "check/folder/folder_report.h"
#include "check/folder/loader_kinds.h"
#include "check/steam/launch_option_line.h"
#include "check/steam/launch_options.h"
#include "check/steam/steam_launch.h"
#include "check/steam/steam_paths.h"
#include "check/steam/utf8_text.h"
#include "check/steam/vdf.h"
#include "check/wine/wine_overrides.h"
#include "check/words/answer_lines.h"
#include "check/words/folder_lines.h"
#include "tests/check/environment_variable.h"
#include "tests/check/fake_source.h"
#include "tests/check/scratch_folder.h"

namespace {

using check::SteamFinding;
using Order = check::WineLoadOrder;

// The settings files' text.

TEST(SteamVdf, ReadsNestedPairsWithEscapesInAnyCase) {
    // One text holds what the reader has to pass over (a byte order mark, a line comment, a
    // [$WIN32] condition after a pair) and what it has to accept: braces on the key's own line and
    // words without quotes.
    const std::string text =
        "\xEF\xBB\xBF// written by Steam\n"
        "\"UserLocalConfigStore\"\n{\n\t\"Software\" { \"valve\" { \"Steam\" { \"Apps\" {\n"
        "\t\t\"480\" { \"LaunchOptions\" \"WINEDLLOVERRIDES=\\\"dinput8=n,b\\\" %command% C:\\\\x\" }\n"
        "\t\t\"70\" { bare word [$WIN32] }\n"
        "\t} } } }\n}\n";
    const std::optional<check::VdfNode> file = check::read_vdf(text);
    ASSERT_TRUE(file);
    const check::VdfNode* app =
        file->find({"userlocalconfigstore", "software", "Valve", "steam", "apps", "480"});
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->value_of("launchoptions"), nullptr);
    EXPECT_EQ(*app->value_of("launchoptions"), "WINEDLLOVERRIDES=\"dinput8=n,b\" %command% C:\\x");
    const check::VdfNode* other =
        file->find({"UserLocalConfigStore", "Software", "Valve", "Steam", "apps", "70"});
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->value_of("bare"), nullptr);
    EXPECT_EQ(*other->value_of("bare"), "word");
}

// A lookup that settled for the first block whose key matches would enter Valve, find only x there
// and miss apps in the second block, so find has to try both.
TEST(SteamVdf, FindsAPathThroughEitherOfTwoBlocksOfOneKey) {
    const std::optional<check::VdfNode> file =
        check::read_vdf("\"a\" { \"Valve\" { \"x\" \"1\" } \"valve\" { \"apps\" { \"480\" { } } } }");
    ASSERT_TRUE(file);
    EXPECT_NE(file->find({"a", "valve", "apps", "480"}), nullptr);
}

TEST(SteamVdf, KeepsOnlyThePathAskedForAndWhatLiesBelowIt) {
    const std::optional<check::VdfNode> file = check::read_vdf(
        "\"s\" { \"apps\" { \"480\" { \"k\" \"v\" \"deep\" { \"d\" \"1\" } } \"70\" { \"k\" \"w\" } } "
        "\"other\" "
        "\"x\" }",
        {"S", "Apps", "480"});
    ASSERT_TRUE(file);
    // Given a path, read_vdf drops the siblings on the way down: other goes at the top and 70
    // beside 480, which leaves one child at each of these levels. Below 480 nothing is dropped, so
    // deep is still there with its d.
    ASSERT_EQ(file->children.size(), 1u);
    const check::VdfNode* apps = file->find({"s", "apps"});
    ASSERT_NE(apps, nullptr);
    ASSERT_EQ(apps->children.size(), 1u);
    const check::VdfNode* app = file->find({"s", "apps", "480", "deep"});
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(*app->value_of("d"), "1");
}

TEST(SteamVdf, GivesNoneForAFileCutShortDamagedOrTooDeep) {
    // Opens 100000 blocks and closes none; a reader that went one call deeper for each brace could
    // run out of stack before it reached the end.
    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += "\"k\"{";
    }
    auto nested_to = [](std::size_t depth) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) {
            text += "\"k\" { ";
        }
        return text + std::string(depth, '}');
    };
    // Its braces are balanced, so only the depth limit can refuse it: one level more than
    // kVdfMaxDepth. The last check of this test reads the same text one level shallower, which
    // puts the limit exactly between the two.
    const std::string nested = nested_to(check::kVdfMaxDepth + 1);
    std::string many = "\"a\" {";
    // The <= writes kVdfMaxNodes + 1 pairs inside a well-formed block, so the count of nodes alone
    // makes the reader give up.
    for (std::size_t i = 0; i <= check::kVdfMaxNodes; ++i) {
        many += "\"k\" \"v\"\n";
    }
    many += "}";
    const std::string cases[] = {
        "\"a\" { \"b\" \"c\"",                  // the file ends inside a block
        "\"a\" { \"b\" \"c",                    // ... inside a string
        "\"a\" { \"b\" \"c\\\"}",               // ... after an escaped quote
        "\"a\" { \"b\" }",                      // a key without its value
        "\"a\" \"b\" }",                        // a brace that closes nothing
        "\"a\" { { } }",                        // a block without a key
        "\"a\"",                                // a key alone
        "\"a\" \"b\" \"c\" { \"d\" \"e\" } }",  // the same, a level down
        deep,
        nested,
        many,
    };
    for (const std::string& text : cases) {
        EXPECT_FALSE(check::read_vdf(text)) << text.substr(0, 60);
    }
    // Kept or not, the whole file is read through.
    EXPECT_FALSE(check::read_vdf("\"a\" { \"b\" { } \"c\" { \"d\"", {"a", "b"}));
    EXPECT_TRUE(check::read_vdf(nested_to(check::kVdfMaxDepth)));
}

TEST(SteamVdf, ReadsUtf8AsUtf16WithDamagedBytesReplaced) {
    // The four-byte sequence at the end lies beyond U+FFFF, so with Windows' 16-bit wchar_t it
    // becomes two units, a surrogate pair.
    EXPECT_EQ(check::wide_from_utf8("Spi\xC3\xA9l \xE6\xB8\xB8\xE6\x88\xB2 \xF0\x9F\x8E\xAE"),
              L"Spi\u00E9l \u6E38\u6232 \U0001F3AE");
    // The literal is split after \x80 because a hex escape takes in every hex digit that follows,
    // and the b would become part of it. The \xC3 at the end begins a sequence that lacks its
    // second byte.
    EXPECT_EQ(check::wide_from_utf8("a\x80"
                                    "b\xC3"),
              L"a\uFFFDb\uFFFD");
    // Neither the overlong form C0 AF nor the surrogate ED A0 80 is valid UTF-8, and the
    // replacement goes byte by byte: two marks and three, five in all.
    EXPECT_EQ(check::wide_from_utf8("\xC0\xAF\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
}

// The launch options as the shell reads them: what the prefix gives
// WINEDLLOVERRIDES, none when nothing reaches the game.

TEST(SteamOptions, OnlyTheShellPrefixOfTheCommandThatStartsTheGameCounts) {
    struct Case {
        const wchar_t* options;
        // None and an empty string are different results: WINEDLLOVERRIDES= in front of %command%
        // does reach the game, as an empty value, while none means that the options do not set the
        // variable for it.
        std::optional<std::wstring> overrides;
    };
    // Quotes and backslashes follow the shell. Inside double quotes a backslash goes only before a
    // character it can escape, so a=b\"c\\d\$e\x comes out as a=b"c\d$e\x, with the last one kept;
    // outside quotes it goes before = and the comma too, as in dinput8\=n\,b. Quoted parts written
    // side by side join into one value, and of two assignments to the variable the later wins.
    const Case cases[] = {
        {L"WINEDLLOVERRIDES=\"dinput8=n,b\" %command%", L"dinput8=n,b"},
        {L"  WINEDLLOVERRIDES=dinput8=n,b\t%command%  -windowed", L"dinput8=n,b"},
        {L"PROTON_LOG=1 WINEDLLOVERRIDES='dinput8=n,b' DXVK_HUD=1 %command%", L"dinput8=n,b"},
        {L"WINEDLLOVERRIDES=dinput8\\=n\\,b %command%", L"dinput8=n,b"},
        {L"WINEDLLOVERRIDES=\"a=b\\\"c\\\\d\\$e\\x\" %command%", L"a=b\"c\\d$e\\x"},
        {L"WINEDLLOVERRIDES=\"dinput8=\"'n,b' %command%", L"dinput8=n,b"},
        {L"WINEDLLOVERRIDES=\"dinput8=b\" WINEDLLOVERRIDES=\"dinput8=n,b\" %command%", L"dinput8=n,b"},
        {L"WINEDLLOVERRIDES=\"dinput8=n,b\" gamemoderun %command%", L"dinput8=n,b"},
        {L"echo hi; WINEDLLOVERRIDES=\"dinput8=n,b\" %command%", L"dinput8=n,b"},
        {L"WINEDLLOVERRIDES= %command%", L""},
        // After %command%, or without it, they are the game's arguments.
        {L"%command% WINEDLLOVERRIDES=\"dinput8=n,b\"", std::nullopt},
        {L"WINEDLLOVERRIDES=\"dinput8=n,b\"", std::nullopt},
        {L"WINEDLLOVERRIDES=\"dinput8=n,b\" -windowed", std::nullopt},
        // After a wrapper's name, an argument of the wrapper's.
        {L"gamemoderun WINEDLLOVERRIDES=\"dinput8=n,b\" %command%", std::nullopt},
        // Quoted, it is no assignment; nor in front of another command.
        {L"\"WINEDLLOVERRIDES=dinput8=n,b\" %command%", std::nullopt},
        {L"WINEDLLOVERRIDES\\=dinput8=n,b %command%", std::nullopt},
        {L"WINEDLLOVERRIDES=\"dinput8=n,b\"; %command%", std::nullopt},
        {L"WINEDLLOVERRIDES=\"dinput8=n,b\" && %command%", std::nullopt},
        {L"winedlloverrides=\"dinput8=n,b\" %command%", std::nullopt},
        // A quote never closed: the shell runs nothing.
        {L"WINEDLLOVERRIDES=\"dinput8=n,b %command%", std::nullopt},
        {L"WINEDLLOVERRIDES='dinput8=n,b %command%", std::nullopt},
        {L"# WINEDLLOVERRIDES=\"dinput8=n,b\" %command%", std::nullopt},
        {L"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check::prefix_value(check::parse_launch_options(c.options), L"WINEDLLOVERRIDES"),
                  c.overrides)
            << "options: " << testing::PrintToString(std::wstring(c.options));
    }
}

// The one launch option for every loader that needs it.

TEST(SteamOptionLine, SetsEveryLoaderInOneOptionKeepingTheGamesOwnWords) {
    struct Case {
        std::vector<std::wstring> loaders;
        const wchar_t* options;
        const wchar_t* line;
    };
    // The loaders' names lose .dll, are sorted and appear once whatever their case, in the
    // spelling met first: WinMM.dll, dinput8.dll and winmm.DLL give dinput8,WinMM. Where the
    // prefix already assigns the variable, the new entry goes behind its value with one semicolon
    // between, also when the value ends in one, and single quotes become double. An earlier
    // dinput8=b stays in place, because the later entry for the same name decides.
    const Case cases[] = {
        {{L"dinput8.dll"}, L"", L"WINEDLLOVERRIDES=\"dinput8=n,b\" %command%"},
        {{L"winmm.dll", L"dinput8.dll"}, L"", L"WINEDLLOVERRIDES=\"dinput8,winmm=n,b\" %command%"},
        {{L"WinMM.dll", L"dinput8.dll", L"winmm.DLL"},
         L" \t",
         L"WINEDLLOVERRIDES=\"dinput8,WinMM=n,b\" %command%"},
        {{L"dinput8.dll"},
         L"PROTON_LOG=1 %command%",
         L"WINEDLLOVERRIDES=\"dinput8=n,b\" PROTON_LOG=1 %command%"},
        {{L"dinput8.dll"},
         L"WINEDLLOVERRIDES=\"d3d11=n\" %command%",
         L"WINEDLLOVERRIDES=\"d3d11=n;dinput8=n,b\" %command%"},
        {{L"dinput8.dll"},
         L"DXVK_HUD=1 WINEDLLOVERRIDES='d3d11=n;' %command% -windowed",
         L"DXVK_HUD=1 WINEDLLOVERRIDES=\"d3d11=n;dinput8=n,b\" %command% -windowed"},
        {{L"dinput8.dll", L"version.dll"},
         L"WINEDLLOVERRIDES=\"dinput8=b\" %command%",
         L"WINEDLLOVERRIDES=\"dinput8=b;dinput8,version=n,b\" %command%"},
        {{L"dinput8.dll"},
         L"WINEDLLOVERRIDES=\"x=\\$y\" %command%",
         L"WINEDLLOVERRIDES=\"x=\\$y;dinput8=n,b\" %command%"},
        {{L"dinput8.dll"},
         L"gamemoderun %command%",
         L"WINEDLLOVERRIDES=\"dinput8=n,b\" gamemoderun %command%"},
        {{L"dinput8.dll"}, L"echo hi; %command%", L"echo hi; WINEDLLOVERRIDES=\"dinput8=n,b\" %command%"},
        // Options without %command% are the game's arguments: they follow it.
        {{L"dinput8.dll"},
         L"-windowed -novid",
         L"WINEDLLOVERRIDES=\"dinput8=n,b\" %command% -windowed -novid"},
        {{L"dinput8.dll"},
         L"WINEDLLOVERRIDES=\"d3d11=n\"",
         L"WINEDLLOVERRIDES=\"dinput8=n,b\" %command% WINEDLLOVERRIDES=\"d3d11=n\""},
        {{L"dinput8.dll"},
         L"%command% WINEDLLOVERRIDES=\"d3d11=n\"",
         L"WINEDLLOVERRIDES=\"dinput8=n,b\" %command% WINEDLLOVERRIDES=\"d3d11=n\""},
        // Options the shell cannot read are left out.
        {{L"dinput8.dll"}, L"PROTON_LOG=\"1 %command%", L"WINEDLLOVERRIDES=\"dinput8=n,b\" %command%"},
    };
    for (const Case& c : cases) {
        const std::wstring line = check::combined_launch_option(c.loaders, c.options);
        EXPECT_EQ(line, c.line) << "options: " << testing::PrintToString(std::wstring(c.options));
        // What the line sets is what the check then reads of it.
        const std::optional<std::wstring> overrides =
            check::prefix_value(check::parse_launch_options(line), L"WINEDLLOVERRIDES");
        ASSERT_TRUE(overrides) << testing::PrintToString(line);
        // Checks the built line by its effect as well as its text: for
        // dinput8=b;dinput8,version=n,b the order read back for dinput8 has to be native then
        // builtin, which holds only if the later entry wins.
        for (const std::wstring& loader : c.loaders) {
            EXPECT_EQ(check::load_order_in(*overrides, loader), Order::native_then_builtin)
                << testing::PrintToString(line);
        }
    }
}

// Paths as Steam, Proton and Wine give them.

TEST(SteamPaths, UnixAndNtPathsReadAsProtonsDriveZ) {
    struct Case {
        const wchar_t* given;
        const wchar_t* path;
    };
    const Case cases[] = {
        {L"/home/deck/.local/share/Steam/", L"Z:\\home\\deck\\.local\\share\\Steam"},
        {L"\\??\\Z:\\home\\deck\\pfx", L"Z:\\home\\deck\\pfx"},
        {L"\\??\\unix/home/deck", L"Z:\\home\\deck"},
        {L"\\\\?\\D:\\SteamLibrary\\\\steamapps", L"D:\\SteamLibrary\\steamapps"},
        {L"Z:\\\\home\\\\deck", L"Z:\\home\\deck"},
        {L"/", L"Z:\\"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check::windows_path(c.given), c.path);
    }
    // The steamapps\common pair is matched whatever its case. What stands before it is the
    // library, the first folder behind it the install folder, and bin\x86 below that is left out;
    // a path that ends at common names no game.
    const std::optional<check::LibraryPlace> place =
        check::library_place(L"Z:\\run\\media\\deck\\SD\\SteamApps\\common\\My Game\\bin\\x86");
    ASSERT_TRUE(place);
    EXPECT_EQ(place->library, L"Z:\\run\\media\\deck\\SD");
    EXPECT_EQ(place->install_folder, L"My Game");
    EXPECT_FALSE(check::library_place(L"Z:\\home\\deck\\Games\\steamapps\\common"));
    EXPECT_EQ(check::compatdata_app_id(L"\\??\\Z:\\a\\steamapps\\compatdata\\480\\pfx"), L"480");
    EXPECT_EQ(check::compatdata_app_id(L"\\??\\Z:\\a\\compatdata\\x\\pfx"), std::nullopt);
}

// The search, in a Steam tree made up under Z:: a root that lists itself
// and a library on an SD card, the game's appmanifest beside
// common\Game\, two users' settings, and Proton's prefix of the game with
// its own copy of the library list and its Apps\480 key.

constexpr const wchar_t* kHome = L"Z:\\home\\deck";
constexpr const wchar_t* kRoot = L"Z:\\home\\deck\\.local\\share\\Steam";
constexpr const wchar_t* kFlatpakRoot =
    L"Z:\\home\\deck\\.var\\app\\com.valvesoftware.Steam\\.local\\share\\Steam";
constexpr const wchar_t* kCard = L"Z:\\run\\media\\mmcblk0p1";
constexpr const wchar_t* kOwner = L"2002";  // the game's LastOwner
constexpr const wchar_t* kOther = L"1001";  // another user, before the owner in number order

// Keeps the low byte of each character, which is right for ASCII alone; the paths of this tree
// hold nothing else.
std::string narrow(std::wstring_view text) {
    std::string bytes;
    for (const wchar_t c : text) {
        bytes += static_cast<char>(c);
    }
    return bytes;
}

// Cuts off the two characters of the drive, so the path has to start with one: Z:\home\deck gives
// /home/deck. The letter itself is not looked at, so only paths on Z: give the right result.
std::wstring unix_path(std::wstring_view windows) {
    std::wstring path(windows.substr(2));
    for (wchar_t& c : path) {
        c = c == L'\\' ? L'/' : c;
    }
    return path;
}

// Text as Steam writes it into a quoted string.
std::string vdf_escaped(std::string_view text) {
    // Puts a backslash before each quote and backslash, so that read_vdf gives the text back as it
    // was: dinput8\=n is written as dinput8\\=n. Without this a quote in the launch options would
    // end the string early.
    std::string escaped;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

// A user's localconfig.vdf that holds the game's key with these options
// (none: the key without LaunchOptions), and another game's.
std::string settings_with(std::optional<std::string> options, const char* valve = "Valve",
                          const char* apps = "apps") {
    std::string game = "\t\t\t\t\t\"480\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LastPlayed\"\t\t\"1735000000\"\n";
    // An empty optional leaves the game's key in place with LastPlayed alone. The search tells
    // that from settings without the key: the first decides for its user, the second passes the
    // question on to the other user.
    if (options) {
        game += "\t\t\t\t\t\t\"LaunchOptions\"\t\t\"" + vdf_escaped(*options) + "\"\n";
    }
    game += "\t\t\t\t\t}\n";
    // Game 70 always has options that set dinput8, so a search that read the wrong game's block
    // would report an override where a case expects none.
    return std::string("\"UserLocalConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"") + valve + "\"\n\t\t{\n" +
           "\t\t\t\"Steam\"\n\t\t\t{\n\t\t\t\t\"" + apps + "\"\n\t\t\t\t{\n" +
           "\t\t\t\t\t\"70\" { \"LaunchOptions\" \"WINEDLLOVERRIDES=\\\"dinput8=n,b\\\" %command%\" }\n" +
           game + "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
}

// A user's settings that lack the game's key.
std::string settings_without_game() {
    return "\"UserLocalConfigStore\" { \"Software\" { \"Valve\" { \"Steam\" { \"apps\" { \"70\" { "
           "\"LaunchOptions\" "
           "\"WINEDLLOVERRIDES=\\\"dinput8=n,b\\\" %command%\" } } } } } }";
}

// Steam's own list gets Unix paths and the prefix's copy Windows ones, whose backslashes
// vdf_escaped doubles. Every entry lists app 480, so the apps in it do not tell which library
// holds the game.
std::string library_list(const std::vector<std::wstring>& paths, bool windows_form) {
    std::string text = "\"libraryfolders\"\n{\n";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::wstring path = windows_form ? paths[i] : unix_path(paths[i]);
        text += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + vdf_escaped(narrow(path)) +
                "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\" { \"480\" \"1000\" }\n\t}\n";
    }
    return text + "}\n";
}

// LastOwner is the account's 64-bit id, 76561197960265728 plus the account number:
// 76561197960267730 less that base leaves 2002, the name of kOwner's folder under userdata. The
// manifest of game 70 gets the same owner.
std::string manifest(const char* app_id, const char* folder) {
    return std::string("\"AppState\"\n{\n\t\"appid\"\t\t\"") + app_id + "\"\n\t\"name\"\t\t\"A Game\"\n" +
           "\t\"installdir\"\t\t\"" + folder + "\"\n\t\"LastOwner\"\t\t\"76561197960267730\"\n}\n";
}

// How the tree differs from case to case.
struct Tree {
    // The cases fill this struct by position, so the order of the members is part of what each
    // case says; swapping two of the bools would still compile and change the trees.
    std::optional<std::string> owner_settings;  // the LastOwner's localconfig.vdf; none: no file
    std::optional<std::string> other_settings;  // the other user's
    bool on_card = false;                       // the game in the SD card's library
    bool game_manifest = true;                  // appmanifest_480.acf beside common\Game\ .
    bool prefix_list = true;                    // the prefix's copy of the library list
    const wchar_t* root = kRoot;
    std::vector<std::wstring> app_keys = {L"480"};  // the prefix's Apps subkeys
};

std::wstring game_library(const Tree& tree) {
    return tree.on_card ? kCard : tree.root;
}

std::wstring game_folder(const Tree& tree) {
    return game_library(tree) + L"\\steamapps\\common\\Game";
}

std::wstring prefix_of(const Tree& tree) {
    return game_library(tree) + L"\\steamapps\\compatdata\\480\\pfx";
}

// Builds the whole tree for one case. Game 70 always has a manifest in the game's library, with
// the folder Other, so the search has to compare the install folder with the game's and cannot
// take the first manifest it meets.
FakeSource steam_tree(const Tree& tree) {
    FakeSource source;
    const std::wstring root = tree.root;
    source.add_file(root + L"\\steamapps\\libraryfolders.vdf", library_list({root, kCard}, false));
    const std::wstring library = game_library(tree);
    if (tree.game_manifest) {
        source.add_file(library + L"\\steamapps\\appmanifest_480.acf", manifest("480", "Game"));
    }
    source.add_file(library + L"\\steamapps\\appmanifest_70.acf", manifest("70", "Other"));
    source.add_folder(game_folder(tree));
    source.add_file(library + L"\\steamapps\\compatdata\\480\\version", "9.0-4\n");
    source.add_folder(prefix_of(tree) + L"\\drive_c");
    if (tree.prefix_list) {
        // Without this copy, a check started by Wine alone has only the home folder to find the
        // root from when the game is on the card.
        source.add_file(L"C:\\Program Files (x86)\\Steam\\steamapps\\libraryfolders.vdf",
                        library_list({root, kCard}, true));
    }
    source.set_subkeys(L"Software\\Valve\\Steam\\Apps", tree.app_keys);
    const std::pair<const wchar_t*, const std::optional<std::string>*> users[] = {
        {kOwner, &tree.owner_settings}, {kOther, &tree.other_settings}};
    // settings points to an optional: *settings asks whether the user has a localconfig.vdf and
    // **settings is its text. The user's folder is made either way, so a case with none has users
    // without settings, not a tree without users.
    for (const auto& [user, settings] : users) {
        const std::wstring folder = root + L"\\userdata\\" + user;
        source.add_folder(folder + L"\\7\\remote");
        if (*settings) {
            source.add_file(folder + L"\\config\\localconfig.vdf", **settings);
        }
    }
    // A folder whose name is no account number, which the search has to pass over.
    source.add_folder(root + L"\\userdata\\anonymous");
    return source;
}

std::wstring folder_of(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L'\\'));
}

// The variables of a process started three ways: by Wine alone (its own
// two), by protontricks-launch, and by Steam's compatibility tool beside
// the game, which sets Steam's variables but not the game's SteamAppId.
enum class Started { wine, protontricks, steam_tool };

// The tree stays the same and only the variables differ; Wine's two are set in each of the ways.
// SteamAppId is not among them, because with it steam_launch would answer own_environment and the
// cases could not test the search.
void set_started(FakeSource& source, const Tree& tree, Started started) {
    source.set_variable(L"WINECONFIGDIR", L"\\??\\" + prefix_of(tree));
    source.set_variable(L"WINEHOMEDIR", std::wstring(L"\\??\\") + kHome);
    if (started == Started::protontricks) {
        source.set_variable(L"STEAM_APPID", L"480");
        source.set_variable(L"STEAM_APP_PATH", unix_path(game_folder(tree)));
        source.set_variable(L"WINEPREFIX", unix_path(prefix_of(tree)));
    } else if (started == Started::steam_tool) {
        source.set_variable(L"STEAM_COMPAT_APP_ID", L"480");
        source.set_variable(L"STEAM_COMPAT_CLIENT_INSTALL_PATH", unix_path(tree.root));
        // This variable names the folder above the prefix, so ...\compatdata\480\pfx is cut to
        // ...\compatdata\480 first.
        source.set_variable(L"STEAM_COMPAT_DATA_PATH", unix_path(folder_of(prefix_of(tree))));
    }
}

struct Expected {
    std::optional<Order> order;
    // The text after the equals sign as the options have it, n b or native as much as n,b; empty
    // when the loader is not set.
    std::wstring modes = {};
};

constexpr std::optional<Order> kNotSet = std::nullopt;

TEST(SteamLaunch, FindsTheGamesLaunchOptionsHoweverTheCheckWasStarted) {
    const std::string set = "WINEDLLOVERRIDES=\"dinput8=n,b\" %command%";
    struct Case {
        const char* what;
        Tree tree;
        SteamFinding finding;
        const wchar_t* account;  // whose settings decided; null: none
        Expected dinput8;
        // A case that leaves this out expects winmm not to be set, so an override that spread to
        // other DLLs would show.
        Expected winmm = {};
    };
    // The manifest's LastOwner comes first. If that user's settings hold the key 480, they decide,
    // even with no options in them. If they lack the key, the other user's count; if both lack it,
    // the finding is still found, with no account and nothing set. An owner's file that is absent
    // or cut short, with no key in the other user's, gives unreadable instead. Without a manifest
    // there is no owner, so the users go by number and 1001 decides before 2002, although both
    // have the key.
    const Case cases[] = {
        {"options set",
         {settings_with(set), settings_with(std::nullopt)},
         SteamFinding::found,
         kOwner,
         {Order::native_then_builtin, L"n,b"}},
        {"set after %command%",
         {settings_with("%command% WINEDLLOVERRIDES=\"dinput8=n,b\""), std::nullopt},
         SteamFinding::found,
         kOwner,
         {kNotSet}},
        {"without %command%",
         {settings_with("WINEDLLOVERRIDES=\"dinput8=n,b\" -windowed"), std::nullopt},
         SteamFinding::found,
         kOwner,
         {kNotSet}},
        {"builtin first",
         {settings_with("WINEDLLOVERRIDES=\"dinput8=b,n\" %command%"), std::nullopt},
         SteamFinding::found,
         kOwner,
         {Order::builtin_first, L"b,n"}},
        {"two loaders",
         {settings_with("WINEDLLOVERRIDES=\"dinput8,winmm=n,b\" %command%"), std::nullopt},
         SteamFinding::found,
         kOwner,
         {Order::native_then_builtin, L"n,b"},
         {Order::native_then_builtin, L"n,b"}},
        {"single quotes among others",
         {settings_with("PROTON_LOG=1 WINEDLLOVERRIDES='winmm=n b;dinput8=native' %command%"), std::nullopt},
         SteamFinding::found,
         kOwner,
         {Order::native_only, L"native"},
         {Order::native_then_builtin, L"n b"}},
        {"escapes",
         {settings_with("WINEDLLOVERRIDES=dinput8\\=n\\,b %command% \"C:\\\\x y\""), std::nullopt},
         SteamFinding::found,
         kOwner,
         {Order::native_then_builtin, L"n,b"}},
        {"a wrapper's argument",
         {settings_with("gamemoderun WINEDLLOVERRIDES=\"dinput8=n,b\" %command%"), std::nullopt},
         SteamFinding::found,
         kOwner,
         {kNotSet}},
        {"Valve and Apps in other cases",
         {settings_with(set, "valve", "Apps"), std::nullopt},
         SteamFinding::found,
         kOwner,
         {Order::native_then_builtin, L"n,b"}},
        {"the owner's options decide",
         {settings_with("-windowed"), settings_with(set)},
         SteamFinding::found,
         kOwner,
         {kNotSet}},
        {"the owner's key without options decides",
         {settings_with(std::nullopt), settings_with(set)},
         SteamFinding::found,
         kOwner,
         {kNotSet}},
        {"another user holds the game's key",
         {settings_without_game(), settings_with(set)},
         SteamFinding::found,
         kOther,
         {Order::native_then_builtin, L"n,b"}},
        {"no user holds the game's key",
         {settings_without_game(), settings_without_game()},
         SteamFinding::found,
         nullptr,
         {kNotSet}},
        {"no localconfig", {std::nullopt, std::nullopt}, SteamFinding::unreadable, nullptr, {kNotSet}},
        {"the owner's localconfig cut short",
         {settings_with(set).substr(0, settings_with(set).size() / 2), settings_without_game()},
         SteamFinding::unreadable,
         nullptr,
         {kNotSet}},
        {"a library on the SD card",
         {settings_with(set), std::nullopt, /*on_card=*/true},
         SteamFinding::found,
         kOwner,
         {Order::native_then_builtin, L"n,b"}},
        {"on the card, found from the home alone",
         {settings_with(set), std::nullopt, /*on_card=*/true, true, /*prefix_list=*/false},
         SteamFinding::found,
         kOwner,
         {Order::native_then_builtin, L"n,b"}},
        {"Steam's Flatpak",
         {settings_with(set), std::nullopt, true, true, false, kFlatpakRoot},
         SteamFinding::found,
         kOwner,
         {Order::native_then_builtin, L"n,b"}},
        {"no appmanifest: the AppID of the prefix, every user in order",
         {settings_with("-windowed"),
          settings_with(set),
          false,
          /*game_manifest=*/false,
          true,
          kRoot,
          {L"480", L"70"}},
         SteamFinding::found,
         kOther,
         {Order::native_then_builtin, L"n,b"}},
    };
    const Started ways[] = {Started::wine, Started::protontricks, Started::steam_tool};
    const char* way_names[] = {"Wine alone", "protontricks", "Steam's tool"};
    for (const Case& c : cases) {
        for (std::size_t way = 0; way < 3; ++way) {
            SCOPED_TRACE(std::string(c.what) + ", started by " + way_names[way]);
            FakeSource source = steam_tree(c.tree);
            set_started(source, c.tree, ways[way]);
            const check::SteamLaunch launch = check::steam_launch(game_folder(c.tree), source);
            EXPECT_EQ(launch.finding, c.finding);
            // The AppID and the root are compared for finished searches alone; the AppID that an
            // unreadable one can still give is checked in a test of its own further down.
            if (c.finding == SteamFinding::found) {
                EXPECT_EQ(launch.app_id, L"480");
                EXPECT_EQ(launch.root, c.tree.root);
            }
            EXPECT_EQ(launch.account, c.account ? std::stoul(c.account) : 0u);
            const std::pair<const wchar_t*, const Expected*> loaders[] = {{L"dinput8.dll", &c.dinput8},
                                                                          {L"winmm.dll", &c.winmm}};
            for (const auto& [loader, expected] : loaders) {
                const std::optional<check::SteamOverride> found =
                    check::steam_override(launch, game_folder(c.tree) + L"\\" + loader);
                EXPECT_EQ(found ? std::optional<Order>(found->order) : std::nullopt, expected->order)
                    << testing::PrintToString(std::wstring(loader));
                EXPECT_EQ(found ? found->modes : L"", expected->modes);
            }
        }
    }
}

TEST(SteamLaunch, TellsTheGameNoSteamLibraryHoldsAndTheCheckSteamStarted) {
    const Tree tree{settings_with("WINEDLLOVERRIDES=\"dinput8=n,b\" %command%"), std::nullopt};
    FakeSource source = steam_tree(tree);
    // The variables name game 480 while the folders asked about next lie elsewhere, so the answer
    // has to come from the folder and not from the AppID in the environment.
    set_started(source, tree, Started::protontricks);
    // Lutris', Heroic's, Bottles' games and plain Wine's: no Steam library.
    EXPECT_EQ(check::steam_launch(L"Z:\\home\\deck\\Games\\game", source).finding, SteamFinding::not_steam);
    EXPECT_EQ(check::steam_launch(L"C:\\Program Files\\Game", source).finding, SteamFinding::not_steam);
    // A folder laid out like a library that no Steam root lists.
    EXPECT_EQ(check::steam_launch(L"Z:\\backup\\steamapps\\common\\Game", source).finding,
              SteamFinding::unreadable);
    // Started by Steam as the game: its own environment is what Steam set.
    source.set_variable(L"SteamAppId", L"480");
    // Nothing else speaks against a search here: the tree's options set dinput8 for this very
    // folder. SteamAppId alone changes the answer.
    EXPECT_EQ(check::steam_launch(game_folder(tree), source).finding, SteamFinding::own_environment);
}

TEST(SteamLaunch, PassesOverAnAppIdThatIsAnotherGames) {
    const std::string set = "WINEDLLOVERRIDES=\"dinput8=n,b\" %command%";
    const Tree tree{settings_with(set), std::nullopt};
    FakeSource source = steam_tree(tree);
    // The check run in another game's prefix: its manifest names "Other".
    source.set_variable(L"WINECONFIGDIR",
                        std::wstring(L"\\??\\") + kRoot + L"\\steamapps\\compatdata\\70\\pfx");
    // Two signs now point to 70, but appmanifest_70.acf has Other as its install folder and the
    // game lies in Game. Only appmanifest_480.acf fits, so 480 has to win over both variables.
    source.set_variable(L"STEAM_APPID", L"70");
    const check::SteamLaunch launch = check::steam_launch(game_folder(tree), source);
    EXPECT_EQ(launch.app_id, L"480");
    EXPECT_EQ(launch.finding, SteamFinding::found);
    ASSERT_TRUE(check::steam_override(launch, L"dinput8.dll"));
}

TEST(SteamLaunch, ReadsNothingOfTheOptionsWithoutARootThatListsTheLibrary) {
    Tree tree{settings_with("WINEDLLOVERRIDES=\"dinput8=n,b\" %command%"), std::nullopt, /*on_card=*/true};
    FakeSource source = steam_tree(tree);
    set_started(source, tree, Started::wine);
    // The root lists only itself now; the card's library does not point back.
    source.add_file(std::wstring(kRoot) + L"\\steamapps\\libraryfolders.vdf", library_list({kRoot}, false));
    // The prefix's copy named the card as well and could lead to the root by itself, so both lists
    // have to change.
    source.add_file(L"C:\\Program Files (x86)\\Steam\\steamapps\\libraryfolders.vdf",
                    library_list({kRoot}, true));
    const check::SteamLaunch launch = check::steam_launch(game_folder(tree), source);
    EXPECT_EQ(launch.finding, SteamFinding::unreadable);
    // The AppID does not need a root: the manifest in the card's library and the prefix's path
    // both give 480.
    EXPECT_EQ(launch.app_id, L"480");
    // The owner's options are there in the tree and do set dinput8, so it is the record of reads,
    // not the finding, that shows they were left alone.
    for (const std::wstring& read : source.reads()) {
        EXPECT_EQ(read.find(L"localconfig"), std::wstring::npos) << testing::PrintToString(read);
    }
}

// What the folder's block and the answer say of a folder under Wine whose
// game imports dinput8.dll and names winmm.dll, both loaders that Wine has
// DLLs of, by what Steam's launch options for it are found to be.

struct GameWithTwoLoaders {
    check::GameFolder folder;
    check::ProgramFacts game;
};

GameWithTwoLoaders game_with_two_loaders(const std::wstring& path) {
    GameWithTwoLoaders made;
    made.folder.path = path;
    // Of a kind that looks beside itself and needs nothing more.
    const auto& kinds = check::loader_kinds();
    // Takes the first kind with these traits from the check's own table, so the test names no kind
    // and goes on working when the table changes, as long as one such kind remains. If none does,
    // the loaders get a null kind.
    const auto kind = std::find_if(kinds.begin(), kinds.end(), [](const check::LoaderKind& each) {
        return each.base == check::LoaderBase::own_folder && each.in_base && !each.needs_companion &&
               !each.at_start_only;
    });
    for (const wchar_t* name : {L"dinput8.dll", L"winmm.dll"}) {
        check::Loader loader;
        loader.name = name;
        loader.kind = kind == kinds.end() ? nullptr : &*kind;
        made.folder.loaders.push_back(loader);
    }
    // One entry per loader, matched by position: dinput8.dll is imported and winmm.dll only named,
    // so the order of the names in the loop above matters.
    const std::vector<check::LoaderReach> reach = {check::LoaderReach::imports, check::LoaderReach::names};
    made.folder.programs.push_back({L"game.exe", reach});
    made.game.outcome = {check::FileFault::none, 0};
    made.game.full_path = path + L"\\game.exe";
    made.game.patched = true;
    made.game.in_folder = true;
    made.game.reach = reach;
    return made;
}

struct Told {
    // The block's notes, and its loader lines, each cut to the loader's
    // name and what it says of Steam's launch options.
    std::vector<std::wstring> lines;
    std::vector<std::wstring> wine_steps;
};

// Goes the way from facts to words: folder_facts gets the made-up Steam tree through source,
// folder_lines turns the facts into the block and answer_for into the steps. The Wine settings
// come from this_system_wine_settings and not from source.
Told told_for(const std::wstring& path, const check::ReadOnlySource& source) {
    const GameWithTwoLoaders made = game_with_two_loaders(path);
    const check::FolderPlatform platform{true, 1252, &check::this_system_wine_settings(), &source};
    const check::FolderFacts facts = check::folder_facts(made.folder, platform);
    Told told;
    for (const std::wstring& line : check::folder_lines(facts)) {
        if (line.rfind(L"  loader: ", 0) == 0) {
            const std::size_t steam = line.find(L"; Steam's");
            // Joins the name, up to the first comma, to what follows from "; Steam's" on, which
            // gives for instance "  loader: dinput8.dll; Steam's launch options set dinput8=n,b".
            // What lies between is left out, so the cases do not depend on the details of the
            // loader's kind.
            told.lines.push_back(line.substr(0, line.find(L',')) +
                                 (steam == std::wstring::npos ? L"" : line.substr(steam)));
        } else if (line.rfind(L"  note: ", 0) == 0) {
            told.lines.push_back(line);
        }
    }
    const check::FolderAnswer answer = check::answer_for(facts, {{L"game.exe", &made.game}}, {});
    for (const check::Step& step : answer.steps) {
        if (step.kind == check::StepKind::set_wine_override) {
            told.wine_steps.push_back(check::step_text(step));
        }
    }
    return told;
}

// The note's text is written out here and not taken from the check, so a change of its wording has
// to be made in both places.
std::wstring builtin_note(const std::wstring& stem) {
    return L"  note: under Wine, " + stem +
           L".dll here is used only when set native then builtin; on Steam, add "
           L"WINEDLLOVERRIDES=\"" +
           stem + L"=n,b\" %command% to the game's launch options";
}

// For a loader set to n alone. The cases add no tail about unsaved options to it, since the
// options were read and do set the DLL, only without builtin.
std::wstring native_only_note(const std::wstring& stem) {
    return L"  note: under Wine, " + stem +
           L".dll here is set native only, so the game cannot reach the system's own " + stem +
           L".dll through it and fails; set it native then builtin: WINEDLLOVERRIDES=\"" + stem +
           L"=n,b\" %command%";
}

TEST(SteamFolder, TheLaunchOptionsDecideTheWineNotesAndGiveOneLaunchOption) {
    // Follows a builtin note when the options were read and leave the loader unset. Where they
    // could not be read, the note stands without it and a note of its own says so.
    const std::wstring unsaved =
        L" (Steam's launch options for this game, AppID 480, do not set it; options typed in the last "
        L"minutes may "
        L"not be saved yet: start the game once or restart Steam)";
    const std::wstring dinput8 = L"  loader: dinput8.dll";
    const std::wstring winmm = L"  loader: winmm.dll";
    const std::wstring set_to = L"Set the game's launch options on Steam to: ";
    struct Case {
        const char* what;
        std::optional<std::string> options;  // none: no user's settings
        std::vector<std::wstring> lines;
        std::vector<std::wstring> wine_steps;
    };
    // The step gives one line for both loaders but adds just those not yet set to n,b: with
    // dinput8 already right, winmm alone goes behind a semicolon, and with both right there is no
    // step. The native-only case keeps dinput8,winmm=n and overrules it by the later
    // dinput8,winmm=n,b. When nothing could be read, there are no words of the game to keep, so
    // the line starts afresh and the step adds what to do if it is set already.
    const Case cases[] = {
        {"both set",
         "WINEDLLOVERRIDES=\"dinput8,winmm=n,b\" %command%",
         {dinput8 + L"; Steam's launch options set dinput8=n,b",
          winmm + L"; Steam's launch options set winmm=n,b"},
         {}},
        {"other words",
         "PROTON_LOG=1 %command%",
         {dinput8, winmm, builtin_note(L"dinput8") + unsaved, builtin_note(L"winmm") + unsaved},
         {set_to + L"WINEDLLOVERRIDES=\"dinput8,winmm=n,b\" PROTON_LOG=1 %command%"}},
        {"other overrides",
         "WINEDLLOVERRIDES=\"d3d11=n\" %command%",
         {dinput8, winmm, builtin_note(L"dinput8") + unsaved, builtin_note(L"winmm") + unsaved},
         {set_to + L"WINEDLLOVERRIDES=\"d3d11=n;dinput8,winmm=n,b\" %command%"}},
        {"one of the two set",
         "WINEDLLOVERRIDES=\"dinput8=n,b\" %command%",
         {dinput8 + L"; Steam's launch options set dinput8=n,b", winmm, builtin_note(L"winmm") + unsaved},
         {set_to + L"WINEDLLOVERRIDES=\"dinput8=n,b;winmm=n,b\" %command%"}},
        {"native only",
         "WINEDLLOVERRIDES=\"dinput8,winmm=n\" %command%",
         {dinput8, winmm, native_only_note(L"dinput8"), native_only_note(L"winmm")},
         {set_to + L"WINEDLLOVERRIDES=\"dinput8,winmm=n;dinput8,winmm=n,b\" %command%"}},
        {"unreadable",
         std::nullopt,
         {dinput8, winmm, builtin_note(L"dinput8"), builtin_note(L"winmm"),
          L"  note: the check could not read this game's Steam launch options"},
         {set_to +
          L"WINEDLLOVERRIDES=\"dinput8,winmm=n,b\" %command%; if you have set this already, start the game "
          L"and run the check again"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No options here means no localconfig.vdf for either user, which makes the search
        // unreadable; a file without LaunchOptions would count as found with nothing set.
        const Tree tree{c.options ? std::optional<std::string>(settings_with(*c.options)) : std::nullopt,
                        std::nullopt};
        FakeSource source = steam_tree(tree);
        set_started(source, tree, Started::protontricks);
        const Told told = told_for(game_folder(tree), source);
        EXPECT_EQ(told.lines, c.lines);
        EXPECT_EQ(told.wine_steps, c.wine_steps);
    }

    // No Steam library holds the game: the prefix's own settings.
    const Tree tree{settings_with("WINEDLLOVERRIDES=\"dinput8,winmm=n,b\" %command%"), std::nullopt};
    FakeSource source = steam_tree(tree);
    set_started(source, tree, Started::protontricks);
    // The tree's options set both loaders, yet for a folder outside its libraries they must not
    // count: the notes come without the tail, and the step speaks of the launcher and winecfg,
    // since a launch option on Steam would not reach this game.
    const Told elsewhere = told_for(L"Z:\\home\\deck\\Games\\Game", source);
    EXPECT_EQ(elsewhere.lines,
              (std::vector<std::wstring>{dinput8, winmm, builtin_note(L"dinput8"), builtin_note(L"winmm")}));
    EXPECT_EQ(elsewhere.wine_steps,
              std::vector<std::wstring>{
                  L"In the game's settings of its launcher, or in winecfg's Libraries tab for "
                  L"its prefix, set dinput8 and winmm to native then builtin."});

    // Started by Steam as the game: its own environment is final.
    source.set_variable(L"SteamAppId", L"480");
    // The folder is the game's own again and the tree's options set both loaders, but with
    // SteamAppId present they do not count. Both notes appear, and the step's line is built
    // without the tree's words, which would otherwise stand in front of the new entry.
    const Told own = told_for(game_folder(tree), source);
    EXPECT_EQ(own.lines,
              (std::vector<std::wstring>{dinput8, winmm, builtin_note(L"dinput8"), builtin_note(L"winmm")}));
    EXPECT_EQ(own.wine_steps,
              std::vector<std::wstring>{set_to + L"WINEDLLOVERRIDES=\"dinput8,winmm=n,b\" %command%"});
}

// The system's own source, read-only: what the search reads of this
// process's environment, a folder's files and a registry key that every
// Wine prefix holds.
TEST(SteamSource, TheSystemsSourceReadsFilesFoldersKeysAndVariables) {
    const check::ReadOnlySource& system = check::this_system_source();
    {
        // The variable lasts as long as this block. After it the name has to read as none again,
        // which also shows that the source asks the environment each time and keeps no earlier
        // answer.
        const ScopedEnvironmentVariable set(L"VASPERINE_STEAM_SOURCE", L"Z:\\x y");
        EXPECT_EQ(system.variable(L"VASPERINE_STEAM_SOURCE"), L"Z:\\x y");
    }
    EXPECT_EQ(system.variable(L"VASPERINE_STEAM_SOURCE"), std::nullopt);

    const ScratchFolder folder(L"vasperine-steam-source");
    // Ten bytes, with a null and 0xFF at the end, so that a reader that stopped at the null or
    // converted the text would show. The limits below go by this size: 10 is enough, and 9 gives
    // no result at all, not the first nine bytes.
    folder.write(L"localconfig.vdf", {'"', 'a', '"', ' ', '"', 'b', '"', '\n', 0, 0xFF});
    ASSERT_TRUE(CreateDirectoryW(folder.file(L"userdata").c_str(), nullptr));
    EXPECT_EQ(system.file(folder.file(L"localconfig.vdf"), 10), std::string("\"a\" \"b\"\n\0\xFF", 10));
    EXPECT_EQ(system.file(folder.file(L"localconfig.vdf"), 9), std::nullopt);  // larger than allowed
    EXPECT_EQ(system.file(folder.file(L"userdata"), 1000), std::nullopt);
    EXPECT_EQ(system.file(folder.file(L"none.vdf"), 1000), std::nullopt);
    std::vector<std::wstring> entries = system.entries(folder.path(), 100);
    // The order of a folder's entries is not promised, so they are sorted before the comparison.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"localconfig.vdf", L"userdata"}));
    // Here the limit cuts the list short and is no failure, unlike the size limit for a file.
    EXPECT_EQ(system.entries(folder.path(), 1).size(), 1u);
    EXPECT_TRUE(system.entries(folder.file(L"none"), 100).empty());

    const std::vector<std::wstring> keys = system.registry_subkeys(L"Control Panel", 64);
    // Looks for one name among the subkeys, as the others can differ from system to system.
    EXPECT_NE(std::find(keys.begin(), keys.end(), L"Desktop"), keys.end());
    EXPECT_TRUE(system.registry_subkeys(L"Software\\Vasperine\\None", 64).empty());
}

}  // namespace
