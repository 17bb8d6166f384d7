// The check and the plugin agree: on the sample host's own program, the
// bytes that the check finds at the patch site are the bytes that the host
// holds there before the plugin loads, and its verdict is what the plugin
// then does to them. And on a game's folder, the copies that the check
// says a loader reaches are the ones that the loader loads.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "check/wine/wine_overrides.h"
#include "tests/check/check_process.h"
#include "tests/check/registry_value.h"
#include "tests/check/sample_programs.h"
#include "tests/check/scratch_folder.h"

namespace {

using sample_programs::copies_note;

// The game of the folder tests: a name of its own, so that the running
// game tests, which look for the processes named game.exe, never take one
// of these for theirs while both run.
const std::wstring kGameName = L"loader-counting-game.exe";

// The text after `prefix` on the first line that starts with it.
std::string after(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0) {
            return line.substr(prefix.size());
        }
    }
    return "<no line " + prefix + ">";
}

// The lines of the two small loaders of the working folder.
const std::string kWorkingFolderOnly =
    "  loader: asi_loader.dll, which looks for .asi files in the folder the game is started from";
const std::string kWorkingFolderAndSubfolders = kWorkingFolderOnly + ", in plugins\\ and in scripts\\ there";

TEST(Agreement, CheckAndPluginAgreeOnTheSampleHost) {
    const std::wstring check = build_file("VASPERINE_CHECK");
    const std::wstring host = build_file("VASPERINE_SAMPLE_HOST");
    const std::wstring plugin = build_file("VASPERINE_PLUGIN");
    const std::wstring folder = host.substr(0, host.find_last_of(L'\\'));

    const Finished checked = run_program(check, {host}, folder);
    const Finished hosted = run_program(host, {plugin}, folder);
    ASSERT_TRUE(checked.ended && hosted.ended);
    ASSERT_EQ(checked.exit_code, 0U) << checked.output;
    ASSERT_EQ(hosted.exit_code, 0U) << hosted.output;
    const std::vector<std::string> report = details_lines(checked.output);
    const std::vector<std::string> load = details_lines(hosted.output, "\n");

    // "0x00748745: <before> -> <after>", four bytes each.
    const std::string change = after(load, "0x00748745: ");
    ASSERT_EQ(change.size(), 11U + 4U + 11U) << change;
    const std::string before = change.substr(0, 11);
    const std::string then = change.substr(15);

    const std::string site = after(report, "  patch site: 0x00748745 in the image, section ");
    EXPECT_EQ(site.substr(site.find(", holds ") + 8), before);
    EXPECT_EQ(after(report, "  verdict: "), "patched when Vasperine.asi loads");
    EXPECT_EQ(then, "14 30 B4 00");
    EXPECT_EQ(after(report, "  build: unknown, entry key "), after(load, "host entry key:  "));
}

// The tests' own loader, built as the small loader of the working folder
// only and as the one of its plugins\ and scripts\ too, each in a folder
// with the plugin in scripts\ (or beside the game under a name the code
// page lacks) and a host that imports the loader: what the check says of
// the copy is what the host loads.
TEST(Agreement, TheFolderBlockAgreesWithWhatTheLoaderLoads) {
    const char* const given_version = std::getenv("VASPERINE_VERSION");
    ASSERT_NE(given_version, nullptr) << "VASPERINE_VERSION is not set";
    const std::string version = given_version;
    const std::string copy = "  plugin: scripts\\Vasperine.asi, version " + version;
    const struct {
        const char* loader_variable;
        const wchar_t* copy_path;
        std::string plugin_line;
        std::string loader_line;
        unsigned long loaded;
    } cases[] = {
        {"VASPERINE_LOADER_HERE", L"scripts\\Vasperine.asi",
         copy + "; no loader here looks in scripts\\, so move it beside the game", kWorkingFolderOnly, 0},
        {"VASPERINE_LOADER_ALSO_IN_SCRIPTS", L"scripts\\Vasperine.asi", copy, kWorkingFolderAndSubfolders, 1},
        // A name that the ANSI code page (1252 here) cannot spell, which the
        // loader's ANSI calls cannot load.
        {"VASPERINE_LOADER_HERE", L"Vasperine (\u043A\u043E\u043F\u0438\u044F).asi",
         "  plugin: Vasperine (\u043A\u043E\u043F\u0438\u044F).asi, version " + version +
             "; its name has characters outside the system's ANSI code page, which loaders that read ANSI "
             "names cannot load: rename it Vasperine.asi",
         kWorkingFolderOnly, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loader_variable);
        const ScratchFolder game(L"vasperine-agreement");
        ASSERT_TRUE(CreateDirectoryW(game.file(L"scripts").c_str(), nullptr));
        ASSERT_TRUE(
            CopyFileW(build_file("VASPERINE_COUNT_HOST").c_str(), game.file(kGameName).c_str(), TRUE));
        ASSERT_TRUE(
            CopyFileW(build_file(c.loader_variable).c_str(), game.file(L"asi_loader.dll").c_str(), TRUE));
        ASSERT_TRUE(CopyFileW(build_file("VASPERINE_PLUGIN").c_str(), game.file(c.copy_path).c_str(), TRUE));

        const Finished checked =
            run_program(build_file("VASPERINE_CHECK"), {game.file(kGameName)}, game.path());
        const Finished hosted = run_program(game.file(kGameName), {}, game.path());
        ASSERT_TRUE(checked.ended && hosted.ended);
        const std::vector<std::string> report = details_lines(checked.output);
        const std::vector<std::string> block(
            std::find(report.begin(), report.end(), utf8(game.path()) + "\\"), report.end());
        EXPECT_EQ(block, (std::vector<std::string>{utf8(game.path()) + "\\", c.plugin_line, c.loader_line}))
            << checked.output;
        EXPECT_NE(
            std::find(report.begin(), report.end(), "  loader: asi_loader.dll, which this program imports"),
            report.end())
            << checked.output;
        EXPECT_EQ(hosted.exit_code, c.loaded) << "the plugins that the loader loaded";
    }
}

// The loader built to read wide names by its settings files, in folders
// with a copy one and two folders down, settings that keep it from a copy,
// and a folder and a copy named beyond the ANSI code page; and the loaders
// that read ANSI names in such a folder, and beside a copy they load, one
// damaged or named beyond the code page: what the check says of the
// copies, the loader and the folder's path is what the host loads.
TEST(Agreement, TheFolderBlockAgreesWithWhatALoaderOfSettingsAndWideNamesLoads) {
    const char* const given_version = std::getenv("VASPERINE_VERSION");
    ASSERT_NE(given_version, nullptr) << "VASPERINE_VERSION is not set";
    const std::string v = ", version " + std::string(given_version);
    const std::string everywhere =
        "  loader: asi_loader.dll, which looks for .asi files here, in plugins\\, in scripts\\ and in "
        "update\\, "
        "and one folder down inside plugins\\, scripts\\ and update\\";
    const std::string path_note =
        "  note: this folder's path has characters outside the system's ANSI code page; loaders that read "
        "ANSI paths cannot load plugins from here";
    const std::wstring cyrillic = L"\u0418\u0433\u0440\u044B";
    struct File {
        std::wstring path;
        std::string text;        // "" for a copy of the plugin
        bool truncated = false;  // the copy cut short at half its size, as a broken download is
    };
    struct Case {
        const char* what;
        const char* loader_variable;
        std::wstring folder;
        std::vector<File> files;
        std::vector<std::string> lines;  // after the folder's path
        unsigned long loaded;
        std::size_t folder_length = 0;  // the game's folder's path made this long; 0 to leave it
    };
    const Case cases[] = {
        {"one folder down",
         "VASPERINE_LOADER_WIDE",
         L"vasperine-agreement",
         {{L"scripts\\SomeMod\\Vasperine.asi", ""}},
         {"  plugin: scripts\\SomeMod\\Vasperine.asi" + v, everywhere},
         1},
        {"two folders down",
         "VASPERINE_LOADER_WIDE",
         L"vasperine-agreement",
         {{L"scripts\\Sub\\Deeper\\Vasperine.asi", ""}},
         {"  plugin: scripts\\Sub\\Deeper\\Vasperine.asi" + v +
              "; no loader here looks in scripts\\Sub\\Deeper\\, so move it beside the game",
          everywhere},
         0},
        {"not beside the game",
         "VASPERINE_LOADER_WIDE",
         L"vasperine-agreement",
         {{L"Vasperine.asi", ""}, {L"scripts\\global.ini", "[GlobalSets]\r\nLoadFromScriptsOnly=1\r\n"}},
         {"  plugin: Vasperine.asi" + v + "; no loader here looks beside the game, so move it into plugins\\",
          "  loader: asi_loader.dll, which looks for .asi files in plugins\\, in scripts\\ and in update\\, "
          "and one "
          "folder down inside plugins\\, scripts\\ and update\\; scripts\\global.ini sets "
          "LoadFromScriptsOnly=1"},
         0},
        {"nothing at all, by the last file",
         "VASPERINE_LOADER_WIDE",
         L"vasperine-agreement",
         {{L"plugins\\Vasperine.asi", ""},
          {L"asi_loader.ini", "[GlobalSets]\r\nLoadPlugins=1\r\n"},
          {L"update\\global.ini", "[GlobalSets]\r\nLoadPlugins=0\r\n"}},
         {"  plugin: plugins\\Vasperine.asi" + v,
          "  loader: asi_loader.dll, which loads no .asi files: update\\global.ini sets LoadPlugins=0; set "
          "it to 1"},
         0},
        {"not one folder down, and a file named besides",
         "VASPERINE_LOADER_WIDE",
         L"vasperine-agreement",
         {{L"plugins\\Mod\\Vasperine.asi", ""},
          {L"extra\\Vasperine.asi", ""},
          {L"global.ini", "[GlobalSets]\r\nLoadRecursively=0\r\nLoadExtraPlugins=extra\\Vasperine.asi\r\n"}},
         {"  plugin: extra\\Vasperine.asi" + v,
          "  plugin: plugins\\Mod\\Vasperine.asi" + v +
              "; no loader here looks in plugins\\Mod\\, so delete it",
          "  loader: asi_loader.dll, which looks for .asi files here, in plugins\\, in scripts\\ and in "
          "update\\; "
          "global.ini sets LoadRecursively=0, global.ini sets LoadExtraPlugins=extra\\Vasperine.asi"},
         1},
        // A value that gives no number keeps the one before it, as the
        // platform reads it: in each of its forms, after a file's 0, and
        // after the defaults.
        {"an empty value keeps an earlier file's",
         "VASPERINE_LOADER_WIDE",
         L"vasperine-agreement",
         {{L"Vasperine.asi", ""},
          {L"asi_loader.ini", "[GlobalSets]\r\nLoadPlugins=0\r\n"},
          {L"global.ini", "[GlobalSets]\r\nLoadPlugins=\r\n"},
          {L"scripts\\global.ini", "[GlobalSets]\r\nLoadPlugins=\"\"\r\n"},
          {L"plugins\\global.ini", "[GlobalSets]\r\nLoadPlugins=''\r\n"},
          {L"update\\global.ini", "[GlobalSets]\r\nLoadPlugins =   \r\n"}},
         {"  plugin: Vasperine.asi" + v,
          "  loader: asi_loader.dll, which loads no .asi files: asi_loader.ini sets LoadPlugins=0; set it to "
          "1"},
         0},
        {"empty values keep the defaults",
         "VASPERINE_LOADER_WIDE",
         L"vasperine-agreement",
         {{L"scripts\\SomeMod\\Vasperine.asi", ""},
          {L"update\\Vasperine.asi", ""},
          {L"global.ini", "[GlobalSets]\r\nLoadPlugins=\r\nLoadRecursively=\r\nDontLoadFromDllMain=''\r\n"}},
         {"  plugin: scripts\\SomeMod\\Vasperine.asi" + v, "  plugin: update\\Vasperine.asi" + v, everywhere,
          copies_note(2, "scripts\\SomeMod\\Vasperine.asi")},
         2},
        {"numbers as the platform reads them",
         "VASPERINE_LOADER_WIDE",
         L"vasperine-agreement",
         {{L"Vasperine.asi", ""},
          {L"scripts\\SomeMod\\Vasperine.asi", ""},
          {L"global.ini", "[GlobalSets]\r\nLoadFromScriptsOnly=-1\r\nLoadRecursively=2abc\r\n"}},
         {"  plugin: Vasperine.asi" + v + "; no loader here looks beside the game, so delete it",
          "  plugin: scripts\\SomeMod\\Vasperine.asi" + v,
          "  loader: asi_loader.dll, which looks for .asi files in plugins\\, in scripts\\ and in update\\, "
          "and one folder down inside plugins\\, scripts\\ and update\\; global.ini sets "
          "LoadFromScriptsOnly=-1, global.ini sets LoadRecursively=2abc"},
         1},
        // The platform drops a dot at the end of a folder's name when it
        // builds a path, and keeps a space there.
        {"a folder whose name ends in a dot",
         "VASPERINE_LOADER_WIDE",
         L"vasperine-agreement",
         {{L"scripts\\mod.\\Vasperine.asi", ""}},
         {"  plugin: scripts\\mod.\\Vasperine.asi" + v +
              "; Windows drops the dot at the end of scripts\\mod.\\, so no loader loads it from there: move "
              "it into scripts\\",
          everywhere},
         0},
        {"a folder whose name ends in a space",
         "VASPERINE_LOADER_WIDE",
         L"vasperine-agreement",
         {{L"scripts\\mod \\Vasperine.asi", ""}},
         {"  plugin: scripts\\mod \\Vasperine.asi" + v, everywhere},
         1},
        // A path of 260 characters or more, which the platform's loader
        // maps for no reading of resources, loads by wide calls: a renamed
        // copy there is known by its version resource.
        {"a renamed copy at a path of 260 characters or more",
         "VASPERINE_LOADER_WIDE",
         L"vasperine-agreement",
         {{L"Vasperine.asi", ""}, {L"scripts\\" + std::wstring(230, L'm') + L"\\Vasperine-long.asi", ""}},
         {"  plugin: Vasperine.asi" + v,
          "  plugin: scripts\\" + std::string(230, 'm') + "\\Vasperine-long.asi" + v, everywhere,
          copies_note(2, "Vasperine.asi")},
         2},
        // The game's folder 234 characters long, so that the game's path
        // is shorter than 260 and a renamed copy's path is not.
        {"a full ANSI path of 260 characters or more",
         "VASPERINE_LOADER_ALSO_IN_SCRIPTS",
         L"vasperine-agreement",
         {{L"scripts\\Vasperine-longer-copy.asi", ""}},
         {"  plugin: scripts\\Vasperine-longer-copy.asi" + v +
              "; its path has 260 characters or more, too long for loaders that read ANSI paths: move the "
              "game "
              "to a shorter path",
          kWorkingFolderAndSubfolders},
         0,
         234},
        {"the relative pattern at a path of 260 characters or more",
         "VASPERINE_LOADER_HERE",
         L"vasperine-agreement",
         {{L"Vasperine-longer-copy.asi", ""}},
         {"  plugin: Vasperine-longer-copy.asi" + v, kWorkingFolderOnly},
         1,
         234},
        {"wide names in a folder and of a copy beyond the code page",
         "VASPERINE_LOADER_WIDE",
         cyrillic,
         {{L"Vasperine (\u043A\u043E\u043F\u0438\u044F).asi", ""}},
         {"  plugin: Vasperine (\u043A\u043E\u043F\u0438\u044F).asi" + v, everywhere},
         1},
        {"the relative pattern in a folder beyond the code page",
         "VASPERINE_LOADER_HERE",
         cyrillic,
         {{L"Vasperine.asi", ""}},
         {"  plugin: Vasperine.asi" + v, kWorkingFolderOnly},
         1},
        // The copies note counts the copies that the loader loads: not a
        // damaged one, nor one whose name its ANSI calls cannot spell.
        {"a damaged copy beside another that loads",
         "VASPERINE_LOADER_HERE",
         L"vasperine-agreement",
         {{L"Vasperine.asi", "", true}, {L"Vasperine-copy.asi", ""}},
         {"  plugin: Vasperine-copy.asi" + v,
          "  plugin: Vasperine.asi, damaged: not a 32-bit DLL; download it again", kWorkingFolderOnly},
         1},
        {"a copy named beyond the code page beside another that loads",
         "VASPERINE_LOADER_HERE",
         L"vasperine-agreement",
         {{L"Vasperine.asi", ""}, {L"Vasperine-\u0436\u0443\u043A.asi", ""}},
         {"  plugin: Vasperine-\u0436\u0443\u043A.asi" + v +
              "; its name has characters outside the system's ANSI code page, which loaders that read ANSI "
              "names cannot load: delete it",
          "  plugin: Vasperine.asi" + v, kWorkingFolderOnly},
         1},
        {"a full ANSI path in a folder beyond the code page",
         "VASPERINE_LOADER_ALSO_IN_SCRIPTS",
         cyrillic,
         {{L"scripts\\Vasperine.asi", ""}},
         {"  plugin: scripts\\Vasperine.asi" + v, kWorkingFolderAndSubfolders, path_note},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder game(c.folder);
        // The game's folder itself, inside the scratch folder when made long.
        std::wstring inner;
        if (c.folder_length != 0) {
            inner = std::wstring(c.folder_length - game.path().size() - 1, L'd') + L'\\';
            ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + game.file(inner)).c_str(), nullptr));
        }
        const std::wstring here = inner.empty() ? game.path() : game.file(inner.substr(0, inner.size() - 1));
        const auto at = [&](const std::wstring& path) { return game.file(inner + path); };
        ASSERT_TRUE(CopyFileW(build_file("VASPERINE_COUNT_HOST").c_str(), at(kGameName).c_str(), TRUE));
        ASSERT_TRUE(CopyFileW(build_file(c.loader_variable).c_str(), at(L"asi_loader.dll").c_str(), TRUE));
        for (const File& file : c.files) {
            // Made through the prefix that keeps each name as it is, at any
            // length.
            const std::wstring kept = L"\\\\?\\";
            for (std::size_t slash = file.path.find(L'\\'); slash != std::wstring::npos;
                 slash = file.path.find(L'\\', slash + 1)) {
                CreateDirectoryW((kept + at(file.path.substr(0, slash))).c_str(), nullptr);
            }
            if (file.truncated) {
                std::vector<std::uint8_t> bytes = read_file(build_file("VASPERINE_PLUGIN"));
                bytes.resize(bytes.size() / 2);
                game.write(file.path, bytes);
            } else if (file.text.empty()) {
                ASSERT_TRUE(
                    CopyFileW(build_file("VASPERINE_PLUGIN").c_str(), (kept + at(file.path)).c_str(), TRUE));
            } else {
                game.write(inner + file.path, std::vector<std::uint8_t>(file.text.begin(), file.text.end()));
            }
        }

        const Finished checked = run_program(build_file("VASPERINE_CHECK"), {at(kGameName)}, here);
        const Finished hosted = run_program(at(kGameName), {}, here);
        ASSERT_TRUE(checked.ended && hosted.ended);
        const std::vector<std::string> report = details_lines(checked.output);
        std::vector<std::string> block(std::find(report.begin(), report.end(), utf8(here) + "\\"),
                                       report.end());
        std::vector<std::string> expected{utf8(here) + "\\"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(block, expected) << checked.output;
        EXPECT_EQ(hosted.exit_code, c.loaded) << "the plugins that the loader loaded";
    }
}

// The tests' own loader built as each kind of loader that players meet,
// in folders with copies of the plugin where the kind looks and where it
// does not, with its settings, with and without its companion; the game
// started from its own folder and from another, importing the loader or
// loading it while it runs: what the check says of the folder and of the
// program's way to the loader is what the game loads.
TEST(Agreement, TheFolderBlockAgreesWithWhatEachKindOfLoaderLoads) {
    const char* const given_version = std::getenv("VASPERINE_VERSION");
    ASSERT_NE(given_version, nullptr) << "VASPERINE_VERSION is not set";
    const std::string v = ", version " + std::string(given_version);
    // The game's name without ".exe", as per-program folders are named.
    const std::wstring own = kGameName.substr(0, kGameName.size() - 4);
    const std::string own8 = utf8(own);
    const std::string imports = "  loader: asi_loader.dll, which this program imports";
    const std::string names = "  loader: asi_loader.dll, which this program names and may load while it runs";
    const std::string classic =
        "  loader: asi_loader.dll, which looks for .asi files in the folder the game is started from, in "
        "scripts\\ and in scripts\\" +
        own8 + "\\ there";
    const std::string no_companion =
        "  loader: asi_loader.dll, which loads no .asi files: asi_loaderhooked.dll, the game's own DLL that "
        "it "
        "hands calls on to, is not here";
    const std::string thread =
        "  loader: asi_loader.dll, which looks for .asi files in the folder the game is started from, a few "
        "seconds after the game starts, loading every file there whose name holds .asi";
    const std::string plugins_only = "  loader: asi_loader.dll, which looks for .asi files in plugins\\";
    const std::wstring companion = L"asi_loaderhooked.dll";
    struct File {
        std::wstring path;
        std::string text;  // "" for a copy of the plugin; "companion" for the companion DLL
    };
    enum class Start { from_its_folder, from_elsewhere };
    struct Case {
        const char* what;
        const char* loader_variable;
        const char* host_variable;
        Start start;
        std::vector<File> files;
        std::string program_line;
        std::vector<std::string> lines;  // after the folder's path
        unsigned long loaded;
        std::vector<std::string> answer;  // after the heading; {folder} is the folder's path
    };
    const File copy_beside{L"Vasperine.asi", ""};
    const File with_companion{companion, "companion"};
    const Case cases[] = {
        {"the working folder's loader, started from the game's folder",
         "VASPERINE_LOADER_HERE",
         "VASPERINE_GAME_HOST",
         Start::from_its_folder,
         {copy_beside},
         imports,
         {"  plugin: Vasperine.asi" + v, kWorkingFolderOnly},
         1,
         {"READY: loader-counting-game.exe loads asi_loader.dll, which loads Vasperine.asi. Start the game "
          "from its own folder."}},
        {"the working folder's loader, started from another folder",
         "VASPERINE_LOADER_HERE",
         "VASPERINE_GAME_HOST",
         Start::from_elsewhere,
         {copy_beside},
         imports,
         {"  plugin: Vasperine.asi" + v, kWorkingFolderOnly},
         0,
         {"READY: loader-counting-game.exe loads asi_loader.dll, which loads Vasperine.asi. Start the game "
          "from its own folder."}},
        {"the working folder's loader of plugins\\, started from another folder",
         "VASPERINE_LOADER_ALSO_IN_SCRIPTS",
         "VASPERINE_GAME_HOST",
         Start::from_elsewhere,
         {{L"plugins\\Vasperine.asi", ""}},
         imports,
         {"  plugin: plugins\\Vasperine.asi" + v, kWorkingFolderAndSubfolders},
         0,
         {"READY: loader-counting-game.exe loads asi_loader.dll, which loads plugins\\Vasperine.asi. Start "
          "the game from its own folder."}},
        {"the working folder's loader of plugins\\",
         "VASPERINE_LOADER_ALSO_IN_SCRIPTS",
         "VASPERINE_GAME_HOST",
         Start::from_its_folder,
         {{L"plugins\\Vasperine.asi", ""}},
         imports,
         {"  plugin: plugins\\Vasperine.asi" + v, kWorkingFolderAndSubfolders},
         1,
         {"READY: loader-counting-game.exe loads asi_loader.dll, which loads plugins\\Vasperine.asi. Start "
          "the game from its own folder."}},
        {"the classic kind with its companion",
         "VASPERINE_LOADER_CLASSIC",
         "VASPERINE_GAME_HOST",
         Start::from_its_folder,
         {copy_beside, with_companion},
         imports,
         {"  plugin: Vasperine.asi" + v, classic},
         1,
         {"READY: loader-counting-game.exe loads asi_loader.dll, which loads Vasperine.asi. Start the game "
          "from its own folder."}},
        {"the classic kind without its companion",
         "VASPERINE_LOADER_CLASSIC",
         "VASPERINE_GAME_HOST",
         Start::from_its_folder,
         {copy_beside},
         imports,
         {"  plugin: Vasperine.asi" + v, no_companion},
         0,
         {"NOT READY: 1 thing to do:",
          "  1. Put the game's own asi_loader.dll, renamed asi_loaderhooked.dll, beside asi_loader.dll: the "
          "loader hands the game's calls on to it."}},
        {"the classic kind, started from another folder",
         "VASPERINE_LOADER_CLASSIC",
         "VASPERINE_GAME_HOST",
         Start::from_elsewhere,
         {{L"scripts\\Vasperine.asi", ""}, with_companion},
         imports,
         {"  plugin: scripts\\Vasperine.asi" + v, classic},
         0,
         {"READY: loader-counting-game.exe loads asi_loader.dll, which loads scripts\\Vasperine.asi. Start "
          "the game from its own folder."}},
        {"the classic kind loaded late",
         "VASPERINE_LOADER_CLASSIC",
         "VASPERINE_LATE_HOST",
         Start::from_its_folder,
         {copy_beside, with_companion},
         names + ", too late for this loader to load .asi files",
         {"  plugin: Vasperine.asi" + v,
          "  loader: asi_loader.dll, which looks for .asi files in the folder the "
          "game is started from and in scripts\\ there"},
         0,
         {"NOT READY: 1 thing to do:",
          "  1. Get an ASI loader of another kind and put it beside loader-counting-game.exe: asi_loader.dll "
          "loads .asi files only as a game starts, and loader-counting-game.exe loads it later."}},
        {"the classic kind's folder of the program",
         "VASPERINE_LOADER_CLASSIC",
         "VASPERINE_GAME_HOST",
         Start::from_its_folder,
         {{L"scripts\\" + own + L"\\Vasperine.asi", ""},
          {L"scripts\\other\\Vasperine.asi", ""},
          with_companion},
         imports,
         {"  plugin: scripts\\" + own8 + "\\Vasperine.asi" + v,
          "  plugin: scripts\\other\\Vasperine.asi" + v +
              "; no loader here looks in scripts\\other\\, so delete it",
          classic},
         1,
         {"READY: loader-counting-game.exe loads asi_loader.dll, which loads scripts\\" + own8 +
              "\\Vasperine.asi. Start the game from its own folder.",
          "  Also: delete scripts\\other\\Vasperine.asi; no loader here loads it."}},
        {"the classic kind's exclusion list",
         "VASPERINE_LOADER_CLASSIC",
         "VASPERINE_GAME_HOST",
         Start::from_its_folder,
         {{L"scripts\\Vasperine.asi", ""},
          {L"scripts\\" + own + L"\\settings.ini", "[excludes]\r\nvasperine.ASI\r\n"},
          with_companion},
         imports,
         {"  plugin: scripts\\Vasperine.asi" + v + "; scripts\\" + own8 +
              "\\settings.ini excludes Vasperine.asi",
          classic},
         0,
         {"NOT READY: 1 thing to do:",
          "  1. In scripts\\" + own8 + "\\settings.ini, take Vasperine.asi out of [excludes]."}},
        {"the classic kind's settings of the program over its global ones",
         "VASPERINE_LOADER_CLASSIC",
         "VASPERINE_GAME_HOST",
         Start::from_its_folder,
         {copy_beside,
          {L"scripts\\global.ini", "[globalsets]\r\nloadplugins=0\r\n"},
          {L"scripts\\" + own + L"\\settings.ini", "[exclusivesets]\r\nloadplugins=1\r\n"},
          with_companion},
         imports + "; scripts\\" + own8 + "\\settings.ini sets loadplugins=1",
         {"  plugin: Vasperine.asi" + v, classic + "; scripts\\global.ini sets loadplugins=0"},
         1,
         {"READY: loader-counting-game.exe loads asi_loader.dll, which loads Vasperine.asi. Start the game "
          "from its own folder."}},
        {"the classic kind's program settings set to load nothing",
         "VASPERINE_LOADER_CLASSIC",
         "VASPERINE_GAME_HOST",
         Start::from_its_folder,
         {copy_beside,
          {L"scripts\\" + own + L"\\settings.ini", "[exclusivesets]\r\nloadplugins=0\r\n"},
          with_companion},
         imports + "; scripts\\" + own8 + "\\settings.ini sets loadplugins=0",
         {"  plugin: Vasperine.asi" + v, classic},
         0,
         {"NOT READY: 1 thing to do:", "  1. In scripts\\" + own8 + "\\settings.ini set loadplugins=1."}},
        {"the thread kind: a .bak copy, one in upper case, one in a subfolder",
         "VASPERINE_LOADER_THREAD",
         "VASPERINE_GAME_HOST",
         Start::from_its_folder,
         {{L"VASPERINE.ASI", ""}, {L"Vasperine.asi.bak", ""}, {L"scripts\\Vasperine.asi", ""}},
         imports,
         {"  plugin: VASPERINE.ASI" + v +
              "; asi_loader.dll loads only names with .asi in small letters, so delete it",
          "  plugin: Vasperine.asi.bak" + v,
          "  plugin: scripts\\Vasperine.asi" + v + "; no loader here looks in scripts\\, so delete it",
          thread},
         1,
         {"READY: loader-counting-game.exe loads asi_loader.dll, which loads Vasperine.asi.bak. Start the "
          "game from its own folder.",
          "  Also: delete VASPERINE.ASI; no loader here loads it.",
          "  Also: delete scripts\\Vasperine.asi; no loader here loads it."}},
        {"the thread kind, started from another folder",
         "VASPERINE_LOADER_THREAD",
         "VASPERINE_GAME_HOST",
         Start::from_elsewhere,
         {copy_beside},
         imports,
         {"  plugin: Vasperine.asi" + v, thread},
         0,
         {"READY: loader-counting-game.exe loads asi_loader.dll, which loads Vasperine.asi. Start the game "
          "from its own folder."}},
        {"the thread kind loaded late",
         "VASPERINE_LOADER_THREAD",
         "VASPERINE_LATE_HOST",
         Start::from_its_folder,
         {copy_beside},
         names,
         {"  plugin: Vasperine.asi" + v, thread},
         1,
         {"CANNOT TELL: loader-counting-game.exe does not import asi_loader.dll; it names it, so it may load "
          "it while it runs, or never. Start the game and run the check again: it then tells what the game "
          "loaded."}},
        {"the plugins-only kind",
         "VASPERINE_LOADER_PLUGINS_ONLY",
         "VASPERINE_GAME_HOST",
         Start::from_its_folder,
         {copy_beside, {L"plugins\\Mod\\Vasperine.asi", ""}},
         imports,
         {"  plugin: Vasperine.asi" + v + "; no loader here looks beside the game, so move it into plugins\\",
          "  plugin: plugins\\Mod\\Vasperine.asi" + v +
              "; no loader here looks in plugins\\Mod\\, so move it "
              "into plugins\\",
          plugins_only},
         0,
         {"NOT READY: 1 thing to do:", "  1. Move Vasperine.asi into {folder}plugins\\."}},
        {"the plugins-only kind, started from another folder",
         "VASPERINE_LOADER_PLUGINS_ONLY",
         "VASPERINE_GAME_HOST",
         Start::from_elsewhere,
         {{L"plugins\\Vasperine.asi", ""}},
         imports,
         {"  plugin: plugins\\Vasperine.asi" + v, plugins_only},
         1,
         {"READY: loader-counting-game.exe loads asi_loader.dll, which loads plugins\\Vasperine.asi. Start "
          "the game."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder game(L"vasperine-kinds");
        const ScratchFolder elsewhere(L"vasperine-started-here");
        ASSERT_TRUE(CopyFileW(build_file(c.host_variable).c_str(), game.file(kGameName).c_str(), TRUE));
        ASSERT_TRUE(
            CopyFileW(build_file(c.loader_variable).c_str(), game.file(L"asi_loader.dll").c_str(), TRUE));
        for (const File& file : c.files) {
            for (std::size_t slash = file.path.find(L'\\'); slash != std::wstring::npos;
                 slash = file.path.find(L'\\', slash + 1)) {
                CreateDirectoryW(game.file(file.path.substr(0, slash)).c_str(), nullptr);
            }
            if (file.text.empty() || file.text == "companion") {
                const char* const source = file.text.empty() ? "VASPERINE_PLUGIN" : "VASPERINE_EMPTY_DLL";
                ASSERT_TRUE(CopyFileW(build_file(source).c_str(), game.file(file.path).c_str(), TRUE));
            } else {
                game.write(file.path, std::vector<std::uint8_t>(file.text.begin(), file.text.end()));
            }
        }

        const Finished checked =
            run_program(build_file("VASPERINE_CHECK"), {game.file(kGameName)}, game.path());
        const Finished hosted = run_program(
            game.file(kGameName), {}, c.start == Start::from_its_folder ? game.path() : elsewhere.path());
        ASSERT_TRUE(checked.ended && hosted.ended);
        const std::vector<std::string> report = output_lines(checked.output);
        std::vector<std::string> block(std::find(report.begin(), report.end(), utf8(game.path()) + "\\"),
                                       report.end());
        std::vector<std::string> expected{utf8(game.path()) + "\\"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(block, expected) << checked.output;
        EXPECT_NE(std::find(report.begin(), report.end(), c.program_line), report.end()) << checked.output;
        std::vector<std::string> answer{"vasperine-check " + std::string(given_version) + " in " +
                                        utf8(game.path()) + "\\"};
        for (const std::string& line : c.answer) {
            const std::size_t mark = line.find("{folder}");
            answer.push_back(mark == std::string::npos
                                 ? line
                                 : std::string(line).replace(mark, 8, utf8(game.path()) + "\\"));
        }
        const auto blank = std::find(report.begin(), report.end(), "");
        EXPECT_EQ(std::vector<std::string>(report.begin(), blank), answer) << checked.output;
        EXPECT_EQ(hosted.exit_code, c.loaded) << "the plugins that the loader loaded";
    }
}

using RegistryValue = ScopedRegistryValue;

// Wine's settings as the check reads them and as Wine 8 loads: a DLL named
// like one of Wine's own, planted in a folder, loads from there exactly when
// the check takes its setting to be native first, for a program whose own
// key (a program name no other test uses) gives the DLL by its path, by '*'
// and its name, or by its name, as one setting or two.
TEST(Agreement, WinesSettingsAsTheCheckReadsThemAreThoseWineLoadsBy) {
    const std::wstring program = L"vasperine-wine-loads.exe";
    const std::wstring key = L"Software\\Wine\\AppDefaults\\" + program + L"\\DllOverrides";
    const ScratchFolder game(L"vasperine-wine-loads");
    ASSERT_TRUE(CopyFileW(build_file("VASPERINE_LOAD_BY_NAME").c_str(), game.file(program).c_str(), TRUE));
    ASSERT_TRUE(
        CopyFileW(build_file("VASPERINE_PLANTED_DLL").c_str(), game.file(L"dinput8.dll").c_str(), TRUE));
    const std::wstring by_path = game.file(L"dinput8");
    struct Value {
        std::wstring name;
        std::wstring modes;
    };
    struct Case {
        const char* what;
        std::vector<Value> values;
        bool native;
    };
    const std::vector<Case> cases{
        {"no setting", {}, false},
        {"by name", {{L"dinput8", L"n,b"}}, true},
        {"native alone", {{L"DINPUT8", L"n"}}, true},
        {"by path", {{by_path, L"native,builtin"}}, true},
        {"'*' and the name before the name", {{L"*dinput8", L"b"}, {L"dinput8", L"n,b"}}, false},
        {"the path before the name", {{by_path, L"b"}, {L"*dinput8", L"n,b"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring mark = game.file(L"dinput8.dll.loaded");
        DeleteFileW(mark.c_str());
        std::vector<std::unique_ptr<RegistryValue>> values;
        for (const Value& value : c.values) {
            values.push_back(std::make_unique<RegistryValue>(key, value.name, value.modes.c_str()));
        }
        const check::WineLoadOrder order = check::wine_load_order(game.file(L"dinput8.dll"), program);
        const Finished loaded = run_program(game.file(program), {L"dinput8.dll"}, game.path());
        ASSERT_TRUE(loaded.ended);
        const bool folder_file_loaded = GetFileAttributesW(mark.c_str()) != INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(folder_file_loaded, c.native) << "what Wine loaded";
        const bool native =
            order == check::WineLoadOrder::native_then_builtin || order == check::WineLoadOrder::native_only;
        EXPECT_EQ(native, c.native) << "what the check reads";
    }
}

// A folder with a DLL named like one of Wine's own, planted there, and a
// program that loads it by name, under a program name no other test uses.
class PlantedDinput8 {
public:
    PlantedDinput8() {
        CopyFileW(build_file("VASPERINE_LOAD_BY_NAME").c_str(), game_.file(kProgram).c_str(), TRUE);
        CopyFileW(build_file("VASPERINE_PLANTED_DLL").c_str(), game_.file(L"dinput8.dll").c_str(), TRUE);
    }

    static constexpr const wchar_t* kProgram = L"vasperine-wine-parses.exe";
    static std::wstring key() {
        return std::wstring(L"Software\\Wine\\AppDefaults\\") + kProgram + L"\\DllOverrides";
    }
    std::wstring dll() const { return game_.file(L"dinput8.dll"); }
    std::wstring program() const { return game_.file(kProgram); }
    std::wstring folder() const { return game_.path(); }

    // The load order by what Wine 8 does when the program loads the DLL:
    // whether it loads the folder's file, and whether that file then loads
    // the system's own DLL of its name; or, where neither loads, disabled.
    check::WineLoadOrder order_wine_loads() const {
        const std::wstring loaded = game_.file(L"dinput8.dll.loaded");
        const std::wstring builtin = game_.file(L"dinput8.dll.builtin");
        DeleteFileW(loaded.c_str());
        DeleteFileW(builtin.c_str());
        const Finished run = run_program(program(), {L"dinput8.dll"}, folder());
        if (!run.ended || GetFileAttributesW(loaded.c_str()) == INVALID_FILE_ATTRIBUTES) {
            // The program's exit code counts the DLLs that did not load.
            return run.ended && run.exit_code == 1 ? check::WineLoadOrder::disabled
                                                   : check::WineLoadOrder::builtin_first;
        }
        return GetFileAttributesW(builtin.c_str()) == INVALID_FILE_ATTRIBUTES
                   ? check::WineLoadOrder::native_only
                   : check::WineLoadOrder::native_then_builtin;
    }

private:
    ScratchFolder game_{L"vasperine-wine-parses"};
};

const char* order_name(check::WineLoadOrder order) {
    switch (order) {
        case check::WineLoadOrder::builtin_first:
            return "builtin first";
        case check::WineLoadOrder::native_then_builtin:
            return "native then builtin";
        case check::WineLoadOrder::native_only:
            return "native only";
        case check::WineLoadOrder::disabled:
            return "disabled";
    }
    return "?";
}

// Each form of a setting, as a value of the program's own key, read as
// Wine 8 reads it when it loads: the planted DLL loads, and hands on to
// Wine's own, as the check takes the setting. (Wine gives a program the
// WINEDLLOVERRIDES that its Unix session started with, whatever its
// parent set: the environment's forms are the long setting's below.)
TEST(Agreement, EachFormOfASettingReadsAsWineLoadsBy) {
    using namespace std::string_literals;
    using Order = check::WineLoadOrder;
    const PlantedDinput8 game;
    const struct {
        std::wstring modes;
        Order wine_loads;
        DWORD type = REG_SZ;
        bool with_zero = true;
    } cases[] = {
        {L"n,b", Order::native_then_builtin},
        {L"n b", Order::native_then_builtin},
        {L"native builtin", Order::native_then_builtin},
        {L"n\tb", Order::native_then_builtin},
        {L"x,n,b", Order::native_then_builtin},
        {L"nat,bui", Order::native_then_builtin},
        {L"n,b=b", Order::native_then_builtin},
        {L"n,n,b", Order::native_then_builtin},
        {L"n", Order::native_only},
        {L"nb", Order::native_only},
        {L"n~b", Order::native_only},
        {L"x,n", Order::native_only},
        {L"native\0builtin"s, Order::native_only},  // up to its first zero
        {L"b,b", Order::builtin_first},
        {L"b,n", Order::builtin_first},
        {L"x", Order::disabled},
        {L"", Order::disabled},
        // Any type, read as text to its first zero.
        {L"native,builtin", Order::native_then_builtin, REG_EXPAND_SZ},
        {L"n,b", Order::native_then_builtin, REG_BINARY, false},
        {L"native\0builtin\0"s, Order::native_only, REG_MULTI_SZ},
        {L"n\0,b\0"s, Order::native_only, REG_MULTI_SZ},
        // Into a buffer of 80 bytes: 33 characters and the zero fit, 34
        // do not, and count as no setting.
        {L"n,b" + std::wstring(30, L','), Order::native_then_builtin},
        {L"n,b" + std::wstring(31, L','), Order::builtin_first},
        {L"n,b" + std::wstring(31, L','), Order::native_then_builtin, REG_BINARY, false},
        {L"n,b" + std::wstring(31, L',') + L'\0', Order::builtin_first, REG_BINARY, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.modes) + " of type " + std::to_string(c.type));
        const ScopedRegistryValue value(PlantedDinput8::key(), L"dinput8", c.type,
                                        utf16_bytes(c.with_zero ? c.modes + L'\0' : c.modes));
        ASSERT_TRUE(value.created());
        EXPECT_STREQ(order_name(game.order_wine_loads()), order_name(c.wine_loads)) << "what Wine loads";
        EXPECT_STREQ(order_name(check::wine_load_order(game.dll(), PlantedDinput8::kProgram)),
                     order_name(c.wine_loads))
            << "what the check reads";
    }
}

// The check itself, reading Wine's real registry: a value for the folder's
// DLL by its path alone, empty, which disables the DLL, so that the
// program cannot load it at all.
TEST(Agreement, TheCheckTellsADllThatWinesSettingsDisable) {
    const PlantedDinput8 game;
    const ScopedRegistryValue value(L"Software\\Wine\\DllOverrides", game.folder() + L"\\dinput8", L"");
    ASSERT_TRUE(value.created());
    EXPECT_STREQ(order_name(game.order_wine_loads()), "disabled");
    const Finished checked = run_program(build_file("VASPERINE_CHECK"), {game.program()}, game.folder());
    ASSERT_TRUE(checked.ended);
    const std::vector<std::string> lines = output_lines(checked.output);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "  note: under Wine, dinput8.dll here is disabled, so the game cannot start; set it "
                         "native then builtin: WINEDLLOVERRIDES=\"dinput8=n,b\" %command%"),
              1)
        << checked.output;
}

// This process's WINEDLLOVERRIDES, as long as it is: the platform's call
// for one variable gives none past 32,767 characters.
std::wstring whole_overrides() {
    std::wstring value;
    wchar_t* const block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; block != nullptr && *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        if (text.rfind(L"WINEDLLOVERRIDES=", 0) == 0) {
            value = text.substr(17);
        }
    }
    FreeEnvironmentStringsW(block);
    return value;
}

// The environment that CTest gives this test holds a WINEDLLOVERRIDES of
// 40,000 characters whose last entry names winmm and dinput8, between a
// space, native then builtin: Wine reads it whole, and so does the check,
// which then gives no note for the folder's dinput8.dll.
TEST(LongOverrides, WineAndTheCheckReadTheWholeSetting) {
    const std::wstring overrides = whole_overrides();
    ASSERT_GE(overrides.size(), 40000U);
    ASSERT_EQ(overrides.substr(overrides.size() - 18), L";winmm dinput8=n,b");
    const PlantedDinput8 game;
    EXPECT_STREQ(order_name(game.order_wine_loads()), order_name(check::WineLoadOrder::native_then_builtin));
    EXPECT_STREQ(order_name(check::wine_load_order(game.dll(), L"")),
                 order_name(check::WineLoadOrder::native_then_builtin));
    const Finished checked = run_program(build_file("VASPERINE_CHECK"), {game.program()}, game.folder());
    ASSERT_TRUE(checked.ended);
    EXPECT_EQ(checked.output.find("note: under Wine"), std::string::npos) << checked.output;
    EXPECT_NE(
        checked.output.find("  loader: dinput8.dll, which looks for .asi files in the folder the game is "
                            "started from"),
        std::string::npos)
        << checked.output;
}

}  // namespace
