// What the check tells of a game's folder, and of each program's way to its
// loaders, for folders that the tests lay out themselves: loaders that name
// the texts of each kind players meet, of none, a 64-bit one, a wrapper
// that names no plugin; programs that import a loader, name it or do neither; copies of
// the plugin in each place the loaders look.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/answer/answer.h"
#include "check/folder/folder_report.h"
#include "check/folder/loader_names.h"
#include "check/folder/plugin_copies.h"
#include "check/folder/program_check.h"
#include "check/platform/file_names.h"
#include "check/platform/system_folder.h"
#include "check/platform/wine_settings.h"
#include "check/program/program_file.h"
#include "check/program/version_resource.h"
#include "check/report.h"
#include "check/words/answer_lines.h"
#include "check/words/folder_lines.h"
#include "check/words/program_lines.h"
#include "tests/check/check_process.h"
#include "tests/check/environment_variable.h"
#include "tests/check/registry_value.h"
#include "tests/check/sample_programs.h"
#include "tests/check/scratch_folder.h"
#include "tests/check/test_program.h"
#include "tests/check/test_resource.h"
#include "tests/check/unix_named_file.h"

namespace {

using sample_programs::copies_note;

using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

Bytes narrow(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// UTF-16LE, as programs hold wide text.
Bytes wide(const std::string& text) {
    Bytes bytes;
    for (const char c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Zero-ended texts, narrow or wide, one after another.
Bytes texts(std::initializer_list<std::string> items, bool in_wide = false) {
    Bytes all;
    for (const std::string& item : items) {
        const Bytes one = in_wide ? wide(item) : narrow(item);
        all.insert(all.end(), one.begin(), one.end());
        all.insert(all.end(), in_wide ? 2 : 1, 0);
    }
    return all;
}

// The texts by which the check knows each kind of loader that players
// meet, as those loaders hold them: a loader the tests make holds one
// kind's, and is of that kind.
Bytes dot_pattern_kind() {
    return texts({".\\*.asi"});
}

Bytes small_subfolders_kind() {
    return texts({"Simple ASI Loader", "\\*.asi", "plugins", "scripts", "Failed to load module: %1"});
}

Bytes widely_used_kind() {
    return texts({"GlobalSets", "LoadFromScriptsOnly", "LoadRecursively", "OverloadFromFolder",
                  "DontLoadFromDllMain", "scripts\\global.ini", "*.asi"},
                 true);
}

Bytes classic_kind(const std::string& stem) {
    return texts({"exclusivesets", "[excludes]", "scripts\\global.ini", "globalsets", "loadplugins", "*.asi",
                  stem + "hooked.dll"});
}

Bytes thread_kind() {
    return texts(
        {"AsiLoaderExtension.asi", "Too many functions in DLL \"", "Failed to load DLL \"", "./", ".asi"});
}

Bytes plugins_only_kind() {
    return texts({"ASI LOADER ERROR", "Cannot load plugin\n%s", "plugins\\", "*.asi",
                  "Cannot get module handle of your exe."},
                 true);
}

// A module whose code section holds `text`.
test_program::Layout holding(const Bytes& text) {
    test_program::Layout layout = test_program::owning_sites(0x004014B0);
    layout.placed.push_back({0x00401100, text});
    return layout;
}

Bytes dll_holding(const Bytes& text, bool sixty_four_bit = false) {
    test_program::Layout layout = holding(text);
    layout.dll = true;
    layout.sixty_four_bit = sixty_four_bit;
    return test_program::file_bytes(layout);
}

Bytes program(const Bytes& text, std::vector<std::string> imports = {}, std::vector<std::string> delay = {}) {
    test_program::Layout layout = holding(text);
    layout.imports = std::move(imports);
    layout.delay_imports = std::move(delay);
    return test_program::file_bytes(layout);
}

std::vector<std::uint8_t> copy_of(const char* variable) {
    return read_file(build_file(variable));
}

Lines utf8_lines(const std::vector<std::wstring>& lines) {
    Lines all;
    for (const std::wstring& line : lines) {
        all.push_back(utf8(line));
    }
    return all;
}

const std::string kVersion =
    std::getenv("VASPERINE_VERSION") != nullptr ? std::getenv("VASPERINE_VERSION") : "";

// The loader lines of a program's block, the lines after its verdict, and
// the line of the loader names it imports.
Lines loader_lines_of(const std::wstring& path, check::GameFolders& folders) {
    const check::ProgramFacts program = check::check_program(path, &folders);
    const Lines lines = utf8_lines(check::program_lines(program, &folders.folder_of(path)));
    Lines loaders;
    for (const std::string& line : lines) {
        if (line.rfind("  loader: ", 0) == 0 || line.rfind("  loader names it imports: ", 0) == 0) {
            loaders.push_back(line);
        }
    }
    return loaders;
}

Lines folder_lines(const ScratchFolder& folder) {
    check::GameFolders folders;
    return utf8_lines(check::folder_block(folders.folder(folder.path())));
}

std::string wine_note(const std::string& loader) {
    const std::string stem = loader.substr(0, loader.size() - 4);
    return "  note: under Wine, " + loader +
           " here is used only when set native then builtin; on Steam, add WINEDLLOVERRIDES=\"" + stem +
           "=n,b\" %command% to the game's launch options";
}

// Writes the file at `path` in `folder`, making the folders of its path.
// Made through the prefix that keeps each name as it is, so that a folder's
// name may end in a dot.
void write_in_folders(const ScratchFolder& folder, const std::wstring& path, const Bytes& bytes) {
    const std::wstring kept = L"\\\\?\\";
    for (std::size_t slash = path.find(L'\\'); slash != std::wstring::npos;
         slash = path.find(L'\\', slash + 1)) {
        CreateDirectoryW((kept + folder.file(path.substr(0, slash))).c_str(), nullptr);
    }
    HANDLE out = CreateFileW((kept + folder.file(path)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(out);
}

// A platform of the test's choosing: not under Wine, so that the block has
// no Wine notes, with the ANSI code page given.
check::FolderPlatform not_under_wine(unsigned code_page) {
    return {false, code_page, &check::this_system_wine_settings()};
}

// Wine's settings of the test's choosing, in place of this system's: the
// environment's WINEDLLOVERRIDES, registry values by key and name, and
// the DLLs of Wine's own. No test of the folder writes the real registry.
class FakeWineSettings : public check::WineSettingsSource {
public:
    struct Value {
        std::wstring key;
        std::wstring name;
        check::RawRegistryValue value;
    };

    std::optional<std::wstring> overrides;
    std::vector<Value> values;
    std::vector<std::wstring> system_files;

    std::optional<std::wstring> dll_overrides() const override { return overrides; }

    std::optional<check::RawRegistryValue> user_value(const std::wstring& key,
                                                      const std::wstring& name) const override {
        for (const Value& value : values) {
            if (check::same_name(value.key, key) && check::same_name(value.name, name)) {
                return value.value;
            }
        }
        return std::nullopt;
    }

    bool system_folder_holds_file(std::wstring_view name) const override {
        return std::any_of(system_files.begin(), system_files.end(),
                           [name](const std::wstring& file) { return check::same_name(file, name); });
    }
};

// A registry value of text, with its zero.
check::RawRegistryValue text_value(const std::wstring& modes) {
    return {check::kRegistryText, utf16_bytes(modes + L'\0')};
}

Lines block_on(const ScratchFolder& folder, const check::FolderPlatform& platform) {
    check::GameFolders folders;
    return utf8_lines(check::folder_block(folders.folder(folder.path()), platform));
}

// A game's folder with three loaders, two of the same first letter, a
// wrapper DLL, a file named just ".dll", programs and copies of the plugin.
class GameFolder : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(kVersion.empty()) << "VASPERINE_VERSION is not set";
        CreateDirectoryW(game_.file(L"plugins").c_str(), nullptr);
        CreateDirectoryW(game_.file(L"scripts").c_str(), nullptr);
        game_.write(L"dinput8.dll", dll_holding(small_subfolders_kind()));
        game_.write(L"dsound.dll", dll_holding(dot_pattern_kind()));
        game_.write(L"winmm.dll", dll_holding(dot_pattern_kind(), true));
        game_.write(L"d3d9.dll", dll_holding(narrow("shader.asix .asi2 .ASIb")));
        game_.write(L".dll", dll_holding(dot_pattern_kind()));
        game_.write(L"game.exe", program(narrow("dsound.dll"), {"KERNEL32.dll", "DINPUT8.DLL"}));
        game_.write(L"launcher.exe",
                    program(joined({wide("dinput8"), {0, 0}}), {"KERNEL32.dll"}, {"DSound.dll"}));
        game_.write(
            L"tool.exe",
            program(joined({narrow("xdinput8.dll _dsound.dll dsound3d"), {0}, narrow("winmm32"), {0}}),
                    {"winmm"}));
        // Programs that name one of two loaders of the same first letter
        // (the only ones they search for), and that delay-load one after
        // other DLLs or, as the oldest linkers wrote it, by its address.
        game_.write(L"setup.exe", program(joined({narrow("DSOUND.DLL"), {0}}), {"WINMM.dll"}));
        game_.write(L"menu.exe", program(joined({wide("dinput8.dll"), {0, 0}})));
        game_.write(L"updater.exe", program({}, {}, {"user32.dll", "gdi32.dll", "dinput8.dll"}));
        // A program that imports loaders' names that no loader here has,
        // one of them delay-loaded, and that names one of the loaders.
        game_.write(L"viewer.exe", program(narrow("dinput8.dll"),
                                           {"KERNEL32.dll", "XINPUT1_3", "d3d9.dll", "Vorbisfile.DLL",
                                            "d3d9x.dll", "dinput.dll"},
                                           {"WinHttp.dll"}));
        test_program::Layout old = holding({});
        old.delay_imports = {"DSOUND.dll"};
        old.delay_imports_by_address = true;
        game_.write(L"old.exe", test_program::file_bytes(old));
        game_.write(L"Vasperine.asi", copy_of("VASPERINE_PLUGIN"));
        game_.write(L"other.asi", dll_holding({}));
        game_.write(L"plugins\\renamed.asi", copy_of("VASPERINE_OTHER_PLUGIN"));
    }

    const ScratchFolder game_{L"vasperine-game"};
};

TEST_F(GameFolder, EachProgramSaysHowItReachesEachLoader) {
    check::GameFolders folders;
    struct Program {
        const wchar_t* name;
        Lines lines;
    };
    const Program programs[] = {
        {L"game.exe",
         {"  loader: dinput8.dll, which this program imports",
          "  loader: dsound.dll, which this program names and may load while it runs",
          "  loader: winmm.dll, which this program does not name; it may still load through another DLL"}},
        {L"launcher.exe",
         {"  loader: dinput8.dll, which this program names and may load while it runs",
          "  loader: dsound.dll, which this program imports",
          "  loader: winmm.dll, which this program does not name; it may still load through another DLL"}},
        // Importing only a 64-bit loader, it gets the line of the names.
        {L"tool.exe",
         {"  loader: dinput8.dll, which this program does not name; it may still load through another DLL",
          "  loader: dsound.dll, which this program does not name; it may still load through another DLL",
          "  loader: winmm.dll, which this program imports; as a 64-bit DLL it keeps this program from "
          "starting",
          "  loader names it imports: winmm.dll"}},
        {L"setup.exe",
         {"  loader: dinput8.dll, which this program does not name; it may still load through another DLL",
          "  loader: dsound.dll, which this program names and may load while it runs",
          "  loader: winmm.dll, which this program imports; as a 64-bit DLL it keeps this program from "
          "starting",
          "  loader names it imports: winmm.dll"}},
        {L"menu.exe",
         {"  loader: dinput8.dll, which this program names and may load while it runs",
          "  loader: dsound.dll, which this program does not name; it may still load through another DLL",
          "  loader: winmm.dll, which this program does not name; it may still load through another DLL",
          "  loader names it imports: none"}},
        {L"viewer.exe",
         {"  loader: dinput8.dll, which this program names and may load while it runs",
          "  loader: dsound.dll, which this program does not name; it may still load through another DLL",
          "  loader: winmm.dll, which this program does not name; it may still load through another DLL",
          "  loader names it imports: d3d9.dll, dinput.dll, vorbisfile.dll, winhttp.dll, xinput1_3.dll"}},
        {L"updater.exe",
         {"  loader: dinput8.dll, which this program imports",
          "  loader: dsound.dll, which this program does not name; it may still load through another DLL",
          "  loader: winmm.dll, which this program does not name; it may still load through another DLL"}},
        {L"old.exe",
         {"  loader: dinput8.dll, which this program does not name; it may still load through another DLL",
          "  loader: dsound.dll, which this program imports",
          "  loader: winmm.dll, which this program does not name; it may still load through another DLL"}},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(utf8(p.name));
        EXPECT_EQ(loader_lines_of(game_.file(p.name), folders), p.lines);
    }
    ASSERT_EQ(folders.all().size(), 1U) << "one folder for all its programs";
}

// The names plugin loaders are made as, in any case, with ".dll" or
// without it as an import may name one.
TEST(Folder, LoaderNamesAreTheNamesThatLoadersAreMadeAs) {
    for (const wchar_t* name : {L"DInput8.dll", L"dinput8", L"XINPUT9_1_0.DLL", L"bink2w32.dll", L"xlive"}) {
        EXPECT_TRUE(check::is_loader_name(name)) << utf8(name);
    }
    for (const wchar_t* name :
         {L"dinput8.dll.dll", L"d3d9x.dll", L"xinput1_5.dll", L"", L".dll", L"kernel32.dll"}) {
        EXPECT_FALSE(check::is_loader_name(name)) << utf8(name);
    }
}

// A loader that another program holds open for writing, as an updater
// would, is read all the same.
TEST_F(GameFolder, ItsBlockListsTheCopiesTheLoadersAndWhatToDo) {
    HANDLE held = CreateFileW(game_.file(L"dsound.dll").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Lines lines = folder_lines(game_);
    CloseHandle(held);
    EXPECT_EQ(
        lines,
        (Lines{
            utf8(game_.path()) + "\\", "  plugin: Vasperine.asi, version " + kVersion,
            "  plugin: plugins\\renamed.asi, version 7.5.3",
            std::string("  loader: dinput8.dll, which looks for .asi files in the folder the game is started "
                        "from, in plugins\\ and in scripts\\ there"),
            "  loader: dsound.dll, which looks for .asi files in the folder the game is started from",
            std::string("  loader: winmm.dll, which looks for .asi files in the folder the game is "
                        "started from, is a 64-bit DLL that a 32-bit game cannot load"),
            copies_note(2, "Vasperine.asi"), wine_note("dinput8.dll"), wine_note("dsound.dll")}));
}

// A renamed program is no plugin, though named as one; one copy needs no
// note.
TEST(Folder, WithoutLoadersAndWithADamagedCopySaysSo) {
    const ScratchFolder game(L"vasperine-bare");
    CreateDirectoryW(game.file(L"scripts").c_str(), nullptr);
    game.write(L"game.exe", program(narrow("dinput8.dll"), {"dinput8.dll"}));
    game.write(L"d3d9.dll", dll_holding(narrow("d3d9.dll")));
    game.write(L"scripts\\Vasperine.asi", program({}));
    check::GameFolders folders;
    EXPECT_EQ(loader_lines_of(game.file(L"game.exe"), folders),
              (Lines{"  loader: none in this folder", "  loader names it imports: dinput8.dll"}));
    EXPECT_EQ(folder_lines(game),
              (Lines{utf8(game.path()) + "\\",
                     "  plugin: scripts\\Vasperine.asi, damaged: not a 32-bit DLL; download it again",
                     "  loader: none: no DLL here looks for .asi files"}));
}

// A DLL of a loader's name that another program holds unread may be a
// loader: each program's block names it as the folder's does, and neither
// says that the folder has none.
TEST(Folder, AProgramBesideAHeldLoaderIsNotToldThatThereIsNone) {
    const std::string held =
        "  loader: dinput8.dll, which cannot be read now: another program holds it; close it and "
        "check again";
    for (const bool with_another : {false, true}) {
        SCOPED_TRACE(with_another ? "beside a loader that is read" : "alone");
        const ScratchFolder game(L"vasperine-held");
        game.write(L"game.exe", program({}, {"KERNEL32.dll", "dinput8.dll"}));
        if (with_another) {
            game.write(L"dsound.dll", dll_holding(dot_pattern_kind()));
        }
        const std::wstring path = game.write(L"dinput8.dll", dll_holding(dot_pattern_kind()));
        HANDLE hold = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(hold, INVALID_HANDLE_VALUE);
        check::GameFolders folders;
        Lines expected{held};
        if (with_another) {
            expected.insert(
                expected.begin(),
                "  loader: dsound.dll, which this program does not name; it may still load through "
                "another DLL");
        }
        EXPECT_EQ(loader_lines_of(game.file(L"game.exe"), folders), expected);
        const Lines block = utf8_lines(check::folder_block(folders.folder(game.path())));
        EXPECT_NE(std::find(block.begin(), block.end(), held), block.end());
        EXPECT_EQ(std::find(block.begin(), block.end(), "  loader: none: no DLL here looks for .asi files"),
                  block.end());
        CloseHandle(hold);
    }
}

// Where each loader looks, as its kind has it, known by the texts it holds
// (a loader holding .asi that matches no kind is told as such); a copy
// where no 32-bit loader looks, or whose name the ANSI code page cannot
// spell, or that a loader looking there leaves out by its name, is told
// so, and only the copies that a loader loads count in the copies note:
// not a damaged one, nor one whose name every loader reaching it reads in
// ANSI and cannot spell.
TEST(Folder, TellsWhereEachLoaderLooksAndWhichCopiesItCannotLoad) {
    const std::string v = ", version " + kVersion;
    const std::string move_from_plugins = "; no loader here looks in plugins\\, so move it beside the game";
    const std::string move_from_scripts = "; no loader here looks in scripts\\, so move it beside the game";
    const std::string delete_from_plugins = "; no loader here looks in plugins\\, so delete it";
    const std::string delete_from_scripts = "; no loader here looks in scripts\\, so delete it";
    const std::string rename =
        "; its name has characters outside the system's ANSI code page, which loaders that read ANSI names "
        "cannot load: rename it Vasperine.asi";
    const std::string damaged = ", damaged: not a 32-bit DLL; download it again";
    const std::string sixty_four = ", is a 64-bit DLL that a 32-bit game cannot load";
    const std::string held = ", which cannot be read now: another program holds it; close it and check again";
    const std::string copy_name = "Vasperine (\u043A\u043E\u043F\u0438\u044F).asi";
    struct Loader {
        const wchar_t* name;
        Bytes text;
        bool sixty_four_bit;
        // Held open by another program that shares it with no reader.
        bool held = false;
    };
    struct Copy {
        std::string path;
        bool damaged;
    };
    struct Case {
        const char* what;
        std::vector<Loader> loaders;
        std::vector<Copy> copies;
        unsigned code_page;
        Lines expected;  // after the folder's path
    };
    const std::string started =
        "  loader: dinput8.dll, which looks for .asi files in the folder the game is started from";
    const std::string started_and_subfolders = started + ", in plugins\\ and in scripts\\ there";
    const std::string everywhere =
        "  loader: dinput8.dll, which looks for .asi files here, in plugins\\, in scripts\\ and in update\\, "
        "and one "
        "folder down inside plugins\\, scripts\\ and update\\";
    const std::string unknown =
        "  loader: dinput8.dll, a loader of a kind the check does not know; it holds .asi, so it may load "
        "Vasperine.asi";
    const Case cases[] = {
        {"the small loader of the working folder and its subfolders",
         {{L"dinput8.dll", small_subfolders_kind(), false}},
         {{"Vasperine.asi", false}, {"plugins\\Vasperine.asi", false}, {"scripts\\Vasperine.asi", false}},
         1252,
         {"  plugin: Vasperine.asi" + v, "  plugin: plugins\\Vasperine.asi" + v,
          "  plugin: scripts\\Vasperine.asi" + v, started_and_subfolders, copies_note(3, "Vasperine.asi")}},
        {"the most widely used one by its wide texts",
         {{L"dinput8.dll", widely_used_kind(), false}},
         {{"plugins\\Vasperine.asi", false}},
         1252,
         {"  plugin: plugins\\Vasperine.asi" + v, everywhere}},
        {"the working folder only",
         {{L"dinput8.dll", dot_pattern_kind(), false}},
         {{"Vasperine.asi", false}, {"plugins\\Vasperine.asi", true}, {"scripts\\Vasperine.asi", false}},
         1252,
         {"  plugin: Vasperine.asi" + v, "  plugin: plugins\\Vasperine.asi" + damaged,
          "  plugin: scripts\\Vasperine.asi" + v + delete_from_scripts, started}},
        {"texts of no kind: a loader the check does not know",
         {{L"dinput8.dll", narrow("myscripts\\*.asi scripts plugins load_plugins globalsets loadrecursively"),
           false}},
         {{"scripts\\Vasperine.asi", false}},
         1252,
         {"  plugin: scripts\\Vasperine.asi" + v, unknown}},
        {"a kind's texts but one",
         {{L"dinput8.dll", texts({"Simple ASI Loader", "\\*.asi", "plugins", "scripts"}), false}},
         {},
         1252,
         {"  plugin: none in this folder or the folders inside it", unknown}},
        {"two kinds' texts: the one of more texts",
         {{L"dinput8.dll", joined({dot_pattern_kind(), small_subfolders_kind()}), false}},
         {},
         1252,
         {"  plugin: none in this folder or the folders inside it", started_and_subfolders}},
        {"a 64-bit loader's places do not count",
         {{L"dinput8.dll", plugins_only_kind(), false}, {L"winmm.dll", small_subfolders_kind(), true}},
         {{"plugins\\Vasperine.asi", false}, {"scripts\\Vasperine.asi", false}},
         1252,
         {"  plugin: plugins\\Vasperine.asi" + v,
          "  plugin: scripts\\Vasperine.asi" + v + delete_from_scripts,
          "  loader: dinput8.dll, which looks for .asi files in plugins\\",
          "  loader: winmm.dll, which looks for .asi files in the folder the game is started from, in "
          "plugins\\ "
          "and in scripts\\ there" +
              sixty_four}},
        {"no 32-bit loader: the copies where one may come to look count",
         {{L"winmm.dll", dot_pattern_kind(), true}},
         {{"Vasperine.asi", false},
          {"scripts\\Vasperine.asi", false},
          {"scripts\\a\\b\\Vasperine.asi", false}},
         1252,
         {"  plugin: Vasperine.asi" + v, "  plugin: scripts\\Vasperine.asi" + v,
          "  plugin: scripts\\a\\b\\Vasperine.asi" + v,
          "  loader: winmm.dll, which looks for .asi files in the folder the game is started from" +
              sixty_four,
          copies_note(2, "Vasperine.asi")}},
        {"no loader: update\\ is among the places one may come to look",
         {},
         {{"Vasperine.asi", false}, {"update\\Vasperine.asi", false}},
         1252,
         {"  plugin: Vasperine.asi" + v, "  plugin: update\\Vasperine.asi" + v,
          "  loader: none: no DLL here looks for .asi files", copies_note(2, "Vasperine.asi")}},
        {"a name beyond code page 1252",
         {{L"dinput8.dll", dot_pattern_kind(), false}},
         {{copy_name, false}, {"scripts\\" + copy_name, false}},
         1252,
         {"  plugin: " + copy_name + v + rename, "  plugin: scripts\\" + copy_name + v + move_from_scripts,
          started}},
        // The copies note counts only the copies that a loader loads: a
        // damaged one does not.
        {"a damaged copy where the loader looks, beside one it loads",
         {{L"dinput8.dll", small_subfolders_kind(), false}},
         {{"Vasperine.asi", true}, {"scripts\\Vasperine.asi", false}},
         1252,
         {"  plugin: Vasperine.asi" + damaged, "  plugin: scripts\\Vasperine.asi" + v,
          started_and_subfolders}},
        // A name that one loader reads wide is loaded, though the loaders
        // before and after it read ANSI names.
        {"a name beyond the code page that one of three loaders reads wide",
         {{L"dinput8.dll", dot_pattern_kind(), false},
          {L"dsound.dll", widely_used_kind(), false},
          {L"winmm.dll", dot_pattern_kind(), false}},
         {{copy_name, false}},
         1252,
         {"  plugin: " + copy_name + v, started,
          "  loader: dsound.dll" + everywhere.substr(everywhere.find(',')),
          "  loader: winmm.dll" + started.substr(started.find(','))}},
        {"update\\ and one folder down inside each subfolder",
         {{L"dinput8.dll", widely_used_kind(), false}},
         {{"scripts\\SomeMod\\Vasperine.asi", false},
          {"update\\Vasperine.asi", false},
          {"scripts\\Sub\\Deeper\\Vasperine.asi", false},
          {"SomeMod\\Vasperine.asi", false}},
         1252,
         {"  plugin: scripts\\SomeMod\\Vasperine.asi" + v,
          "  plugin: scripts\\Sub\\Deeper\\Vasperine.asi" + v +
              "; no loader here looks in scripts\\Sub\\Deeper\\, so delete it",
          "  plugin: SomeMod\\Vasperine.asi" + v + "; no loader here looks in SomeMod\\, so delete it",
          "  plugin: update\\Vasperine.asi" + v, everywhere,
          copies_note(2, "scripts\\SomeMod\\Vasperine.asi")}},
        {"three folders down at most, a folder's own files before its folders",
         {{L"dinput8.dll", dot_pattern_kind(), false}},
         {{"a\\b\\c\\Vasperine.asi", false},
          {"a\\b\\c\\d\\Vasperine.asi", false},
          {"a\\Vasperine.asi", false},
          {"B\\Vasperine.asi", false}},
         1252,
         {"  plugin: a\\Vasperine.asi" + v + "; no loader here looks in a\\, so move it beside the game",
          "  plugin: a\\b\\c\\Vasperine.asi" + v +
              "; no loader here looks in a\\b\\c\\, so move it beside the game",
          "  plugin: B\\Vasperine.asi" + v + "; no loader here looks in B\\, so move it beside the game",
          started}},
        {"names holding .asi as they are, beside the game only",
         {{L"dinput8.dll", thread_kind(), false}},
         {{"Vasperine.asi.bak", false},
          {"VASPERINE.ASI", false},
          {"scripts\\Vasperine.asi.bak", false},
          {"scripts\\Vasperine.asi", false}},
         1252,
         {"  plugin: VASPERINE.ASI" + v +
              "; dinput8.dll loads only names with .asi in small letters, so delete it",
          "  plugin: Vasperine.asi.bak" + v, "  plugin: scripts\\Vasperine.asi" + v + delete_from_scripts,
          started + ", a few seconds after the game starts, loading every file there whose name holds .asi"}},
        // Alone, the copy loads once renamed.
        {"a name holding .ASI alone, beside the game",
         {{L"dinput8.dll", thread_kind(), false}},
         {{"VASPERINE.ASI", false}},
         1252,
         {"  plugin: VASPERINE.ASI" + v +
              "; dinput8.dll loads only names with .asi in small letters, so rename it Vasperine.asi",
          started + ", a few seconds after the game starts, loading every file there whose name holds .asi"}},
        {"a copy named beyond .asi, where no loader loads such names",
         {{L"dinput8.dll", dot_pattern_kind(), false}},
         {{"Vasperine.asi.bak", false}},
         1252,
         {"  plugin: none in this folder or the folders inside it", started}},
        {"the classic kind without its companion",
         {{L"dinput8.dll", classic_kind("dinput8"), false}},
         {{"Vasperine.asi", false}},
         1252,
         {"  plugin: Vasperine.asi" + v,
          "  loader: dinput8.dll, which loads no .asi files: dinput8hooked.dll, the game's own DLL that it "
          "hands "
          "calls on to, is not here"}},
        {"the classic kind with its companion",
         {{L"dinput8.dll", classic_kind("dinput8"), false}, {L"dinput8hooked.dll", {}, false}},
         {{"Vasperine.asi", false}, {"plugins\\Vasperine.asi", false}},
         1252,
         {"  plugin: Vasperine.asi" + v, "  plugin: plugins\\Vasperine.asi" + v + delete_from_plugins,
          started + " and in scripts\\ there"}},
        {"a loader of wide names loads a name beyond the code page",
         {{L"dinput8.dll", widely_used_kind(), false}},
         {{copy_name, false}, {"scripts\\" + copy_name, false}},
         1252,
         {"  plugin: " + copy_name + v, "  plugin: scripts\\" + copy_name + v, everywhere,
          copies_note(2, copy_name)}},
        {"any name in UTF-8",
         {{L"dinput8.dll", small_subfolders_kind(), false}},
         {{copy_name, false}, {"scripts\\" + copy_name, false}},
         CP_UTF8,
         {"  plugin: " + copy_name + v, "  plugin: scripts\\" + copy_name + v, started_and_subfolders,
          copies_note(2, copy_name)}},
        {"a loader held by another program, beside one read",
         {{L"dsound.dll", dot_pattern_kind(), false}, {L"DInput8.dll", dot_pattern_kind(), false, true}},
         {},
         1252,
         {"  plugin: none in this folder or the folders inside it",
          "  loader: dsound.dll, which looks for .asi files in the folder the game is started from",
          "  loader: DInput8.dll" + held}},
        {"a loader held by another program alone",
         {{L"xinput9_1_0.dll", dot_pattern_kind(), false, true}},
         {{"scripts\\Vasperine.asi", false}},
         1252,
         {"  plugin: scripts\\Vasperine.asi" + v, "  loader: xinput9_1_0.dll" + held}},
        // A game may import a loader by a name of its own.
        {"a held DLL of no loader's name",
         {{L"engine.dll", dot_pattern_kind(), false, true}},
         {},
         1252,
         {"  plugin: none in this folder or the folders inside it", "  loader: engine.dll" + held}},
    };
    const Bytes plugin = copy_of("VASPERINE_PLUGIN");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder game(L"vasperine-places");
        CreateDirectoryW(game.file(L"plugins").c_str(), nullptr);
        CreateDirectoryW(game.file(L"scripts").c_str(), nullptr);
        std::vector<HANDLE> holds;
        for (const Loader& loader : c.loaders) {
            const std::wstring path =
                game.write(loader.name, dll_holding(loader.text, loader.sixty_four_bit));
            if (loader.held) {
                holds.push_back(
                    CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
                ASSERT_NE(holds.back(), INVALID_HANDLE_VALUE);
            }
        }
        for (const Copy& copy : c.copies) {
            write_in_folders(game, from_utf8(copy.path), copy.damaged ? program({}) : plugin);
        }
        Lines expected{utf8(game.path()) + "\\"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(block_on(game, not_under_wine(c.code_page)), expected);
        for (HANDLE hold : holds) {
            CloseHandle(hold);
        }
    }
}

// A loader that reads settings files, as the widely used ones do: its own
// (named after it), global.ini, and global.ini in scripts\, plugins\ and
// update\, in that order, the last that holds a key deciding. Each setting
// that differs from its default ends its line.
TEST(Folder, ReadsTheSettingsFilesOfALoaderThatReadsThem) {
    const std::string v = ", version " + kVersion;
    const Bytes words = widely_used_kind();
    const std::string looks = "  loader: dinput8.dll, which looks for .asi files ";
    const std::string everywhere =
        looks +
        "here, in plugins\\, in scripts\\ and in update\\, and one folder down inside "
        "plugins\\, scripts\\ and update\\";
    struct File {
        const wchar_t* path;
        std::string text;
        bool held = false;  // held open by another program that shares it with no reader
    };
    struct Case {
        const char* what;
        std::vector<File> settings;
        std::vector<std::string> copies;
        Lines expected;  // after the folder's path
        bool sixty_four_bit = false;
    };
    const std::string sixty_four = ", is a 64-bit DLL that a 32-bit game cannot load";
    // 300 characters, the file named last.
    const std::string long_extra_list = std::string(281, 'x') + "|mods\\Vasperine.asi";
    const Case cases[] = {
        {"no settings files", {}, {"Vasperine.asi"}, {"  plugin: Vasperine.asi" + v, everywhere}},
        {"its own file leaves out its folder",
         {{L"dinput8.ini", "[GlobalSets]\r\nLoadFromScriptsOnly=1\r\n"}},
         {"Vasperine.asi", "a\\Vasperine.asi"},
         {"  plugin: Vasperine.asi" + v + "; no loader here looks beside the game, so move it into plugins\\",
          "  plugin: a\\Vasperine.asi" + v + "; no loader here looks in a\\, so move it into plugins\\",
          looks + "in plugins\\, in scripts\\ and in update\\, and one folder down inside plugins\\, "
                  "scripts\\ and "
                  "update\\; dinput8.ini sets LoadFromScriptsOnly=1"}},
        {"the last file that holds a key decides",
         {{L"dinput8.ini", "[GlobalSets]\r\nLoadRecursively=0\r\nLoadFromScriptsOnly=1\r\n"},
          {L"global.ini", "[GlobalSets]\r\nLoadRecursively=1\r\n"},
          {L"scripts\\global.ini", "[GlobalSets]\r\nLoadRecursively=0\r\n"},
          {L"plugins\\global.ini", "[GlobalSets]\r\nLoadRecursively=1\r\n"},
          {L"update\\global.ini",
           "[GlobalSets]\r\nLoadFromScriptsOnly=0\r\n[FileLoader]\r\nLoadRecursively=0\r\n"}},
         {"Vasperine.asi"},
         {"  plugin: Vasperine.asi" + v, everywhere}},
        {"the folders one down left out by a later file",
         {{L"dinput8.ini", "[GlobalSets]\r\nLoadRecursively=1\r\n"},
          {L"scripts\\global.ini", "[GlobalSets]\r\nLoadRecursively=1\r\n"},
          {L"plugins\\global.ini", "[GlobalSets]\r\nLoadRecursively = 0 \r\n"}},
         {"scripts\\SomeMod\\Vasperine.asi"},
         {"  plugin: scripts\\SomeMod\\Vasperine.asi" + v +
              "; no loader here looks in scripts\\SomeMod\\, so move it beside the game",
          looks + "here, in plugins\\, in scripts\\ and in update\\; plugins\\global.ini sets "
                  "LoadRecursively=0"}},
        {"no plugins at all, by a value that is no number",
         {{L"scripts\\global.ini", "[GlobalSets]\r\nLoadPlugins=true\r\n"}},
         {"Vasperine.asi"},
         {"  plugin: Vasperine.asi" + v,
          "  loader: dinput8.dll, which loads no .asi files: scripts\\global.ini sets LoadPlugins=true; set "
          "it "
          "to 1"}},
        {"more files, and folders in place of update\\",
         {{L"dinput8.ini",
           "[GlobalSets]\r\nLoadExtraPlugins = mods/Vasperine.asi | \"x.asi\"\r\n[FileLoader]\r\n"
           "OverloadFromFolder=patch|more\r\n"}},
         {"mods\\Vasperine.asi", "patch\\Vasperine.asi", "update\\Vasperine.asi"},
         {"  plugin: mods\\Vasperine.asi" + v, "  plugin: patch\\Vasperine.asi" + v,
          "  plugin: update\\Vasperine.asi" + v + "; no loader here looks in update\\, so delete it",
          looks + "here, in plugins\\, in scripts\\, in patch\\ and in more\\, and one folder down inside "
                  "plugins\\, "
                  "scripts\\, patch\\ and more\\; dinput8.ini sets LoadExtraPlugins=mods/Vasperine.asi | "
                  "\"x.asi\", "
                  "dinput8.ini sets OverloadFromFolder=patch|more",
          copies_note(2, "mods\\Vasperine.asi")}},
        {"a value that gives no number keeps the one before it",
         {{L"dinput8.ini", "[GlobalSets]\r\nLoadRecursively=0\r\n"},
          {L"global.ini", "[GlobalSets]\r\nLoadRecursively=\r\nLoadPlugins=\"\"\r\n"},
          {L"update\\global.ini", "[GlobalSets]\r\nLoadRecursively=\"\"\r\nDontLoadFromDllMain= \r\n"}},
         {"update\\Vasperine.asi"},
         {"  plugin: update\\Vasperine.asi" + v,
          looks + "here, in plugins\\, in scripts\\ and in update\\; dinput8.ini sets LoadRecursively=0"}},
        {"a settings file that another program holds",
         {{L"scripts\\global.ini", "[GlobalSets]\r\nLoadPlugins=0\r\n", true}},
         {"Vasperine.asi"},
         {"  plugin: Vasperine.asi" + v, everywhere,
          "  loader: dinput8.dll reads scripts\\global.ini, which cannot be read now: another program holds "
          "it; close it and check again"}},
        // A value longer than the platform's first buffer is read whole.
        {"a list of more files longer than 255 characters",
         {{L"global.ini", "[GlobalSets]\r\nLoadExtraPlugins=" + long_extra_list + "\r\n"}},
         {"mods\\Vasperine.asi"},
         {"  plugin: mods\\Vasperine.asi" + v,
          everywhere + "; global.ini sets LoadExtraPlugins=" + long_extra_list}},
        // Any number but 0 loads, and is told as set.
        {"LoadPlugins of another number, beside its folder left out",
         {{L"dinput8.ini", "[GlobalSets]\r\nLoadPlugins=2\r\nLoadFromScriptsOnly=1\r\n"}},
         {"Vasperine.asi"},
         {"  plugin: Vasperine.asi" + v + "; no loader here looks beside the game, so move it into plugins\\",
          looks + "in plugins\\, in scripts\\ and in update\\, and one folder down inside plugins\\, "
                  "scripts\\ and update\\; dinput8.ini sets LoadPlugins=2, dinput8.ini sets "
                  "LoadFromScriptsOnly=1"}},
        {"a setting at its default, told as none",
         {{L"global.ini", "[FileLoader]\r\nOverloadFromFolder=update\r\n"}},
         {"update\\Vasperine.asi"},
         {"  plugin: update\\Vasperine.asi" + v, everywhere}},
        // A 64-bit loader that loads nothing still tells where it would
        // look, by all its settings, and the one that stops it.
        {"a 64-bit loader that loads nothing",
         {{L"dinput8.ini", "[GlobalSets]\r\nLoadPlugins=0\r\n"}},
         {"Vasperine.asi"},
         {"  plugin: Vasperine.asi" + v, everywhere + sixty_four + "; dinput8.ini sets LoadPlugins=0"},
         true},
        {"a 64-bit loader that loads nothing, its folders in place of update\\",
         {{L"dinput8.ini",
           "[GlobalSets]\r\nLoadPlugins=0\r\nLoadRecursively=0\r\n[FileLoader]\r\nOverloadFromFolder="
           "patch\r\n"}},
         {"Vasperine.asi"},
         {"  plugin: Vasperine.asi" + v, looks + "here, in plugins\\, in scripts\\ and in patch\\" +
                                             sixty_four + "; dinput8.ini sets LoadPlugins=0"},
         true},
        {"no update\\ when not loading from its process attach",
         {{L"global.ini", "[GlobalSets]\r\nDontLoadFromDllMain=0\r\nLoadRecursively=0\r\n"}},
         {"update\\Vasperine.asi"},
         {"  plugin: update\\Vasperine.asi" + v +
              "; no loader here looks in update\\, so move it beside the game",
          looks + "here, in plugins\\ and in scripts\\; global.ini sets LoadRecursively=0, global.ini sets "
                  "DontLoadFromDllMain=0"}},
    };
    const Bytes plugin = copy_of("VASPERINE_PLUGIN");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder game(L"vasperine-settings");
        game.write(L"dinput8.dll", dll_holding(words, c.sixty_four_bit));
        std::vector<HANDLE> holds;
        for (const File& file : c.settings) {
            write_in_folders(game, file.path, narrow(file.text));
            if (file.held) {
                holds.push_back(CreateFileW(game.file(file.path).c_str(), GENERIC_READ, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
                ASSERT_NE(holds.back(), INVALID_HANDLE_VALUE);
            }
        }
        for (const std::string& copy : c.copies) {
            write_in_folders(game, from_utf8(copy), plugin);
        }
        Lines expected{utf8(game.path()) + "\\"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        const check::FolderPlatform platform = not_under_wine(1252);
        check::GameFolders folders;
        const check::GameFolder& folder = folders.folder(game.path());
        EXPECT_EQ(utf8_lines(check::folder_block(folder, platform)), expected);
        for (HANDLE hold : holds) {
            CloseHandle(hold);
        }
    }
}

// Only a 64-bit DLL is told as one: not a 32-bit loader, nor a file named
// as a DLL that holds ".asi" in its text alone, with no headers at all.
TEST(Folder, TellsOnlyA64BitDllAsOne) {
    const ScratchFolder game(L"vasperine-bitness");
    game.write(L"dinput8.dll", dll_holding(dot_pattern_kind()));
    game.write(L"notes.dll", narrow("load every .\\*.asi file"));
    game.write(L"winmm.dll", dll_holding(dot_pattern_kind(), true));
    const std::string started = " which looks for .asi files in the folder the game is started from";
    EXPECT_EQ(block_on(game, not_under_wine(1252)),
              (Lines{utf8(game.path()) + "\\", "  plugin: none in this folder or the folders inside it",
                     "  loader: dinput8.dll," + started, "  loader: notes.dll," + started,
                     "  loader: winmm.dll," + started + ", is a 64-bit DLL that a 32-bit game cannot load"}));
}

// Links and junctions lead elsewhere, or back into the folder: the walk for
// copies does not follow them, so that a copy outside the game's folder is
// never listed and a link to the folder itself is walked once.
TEST(Folder, TheWalkForCopiesFollowsNoLink) {
    const ScratchFolder game(L"vasperine-links");
    const ScratchFolder elsewhere(L"vasperine-elsewhere");
    elsewhere.write(L"Vasperine.asi", copy_of("VASPERINE_PLUGIN"));
    game.write(L"dinput8.dll", dll_holding(dot_pattern_kind()));
    const std::wstring other_name(check::name_part(elsewhere.path()));
    const UnixLink linked(game.path(), L"linked", "../" + utf8(other_name));
    const UnixLink loop(game.path(), L"loop", ".");
    ASSERT_TRUE(linked.made() && loop.made()) << "these tests run under Wine";
    write_in_folders(game, L"a\\Vasperine.asi", copy_of("VASPERINE_PLUGIN"));
    EXPECT_EQ(
        block_on(game, not_under_wine(1252)),
        (Lines{utf8(game.path()) + "\\",
               "  plugin: a\\Vasperine.asi, version " + kVersion +
                   "; no loader here looks in a\\, so move it beside the game",
               "  loader: dinput8.dll, which looks for .asi files in the folder the game is started from"}));
}

// A DLL whose resource directory holds `resource` as its version resource.
Bytes dll_with_version(const Bytes& resource, test_resource::Damage damage = test_resource::Damage::none) {
    test_program::Layout layout = holding({});
    layout.dll = true;
    layout.resources = test_resource::version_directory(resource, damage);
    return test_program::file_bytes(layout);
}

Bytes dll_of_version(std::uint16_t major, std::uint16_t minor, std::uint16_t patch,
                     const std::string& original_filename, bool signed_fixed_part = true) {
    return dll_with_version(
        test_resource::version_block({{major, minor, patch}, original_filename, signed_fixed_part}));
}

// Only a file named Vasperine.asi, or one whose version resource names it,
// is a copy of the plugin: each listed in the order of the places that the
// loaders look in, with its version, or why there is none. Another mod's
// file is never listed, whatever it holds, so that no player deletes it.
TEST(Folder, ListsTheCopiesOfThePluginAndNoOtherModsFile) {
    using test_resource::Damage;
    const Bytes plugin = copy_of("VASPERINE_PLUGIN");
    const Bytes named_here = test_resource::version_block({{2, 4, 6}, "Vasperine.asi"});
    const std::string too_long =
        "; its path has 260 characters or more, too long for loaders that read ANSI paths: move the game to "
        "a "
        "shorter path";
    struct File {
        std::wstring path;
        Bytes bytes;
    };
    struct Case {
        const char* what;
        std::size_t folder_length;  // the folder's path made this long; 0 to leave it
        std::vector<File> files;
        Lines lines;  // the plugin lines and the copies note
    };
    const Case cases[] = {
        {"a copy in each place, in the loaders' order",
         0,
         {{L"scripts\\Vasperine.asi", plugin},
          {L"plugins\\Vasperine.asi", plugin},
          {L"Vasperine.asi", plugin}},
         {"  plugin: Vasperine.asi, version " + kVersion,
          "  plugin: plugins\\Vasperine.asi, version " + kVersion,
          "  plugin: scripts\\Vasperine.asi, version " + kVersion, copies_note(3, "Vasperine.asi")}},
        {"other mods' files that are no 32-bit DLL",
         0,
         {{L"Vasperine.asi", plugin},
          {L"other64.asi", dll_holding({}, true)},
          {L"plugins\\program.asi", program({})},
          {L"scripts\\text.asi", narrow("not a DLL")},
          {L"scripts\\empty.asi", {}}},
         {"  plugin: Vasperine.asi, version " + kVersion}},
        {"damaged version resources",
         0,
         {{L"Vasperine.asi", dll_with_version(named_here, Damage::language_entry_outside_file)},
          {L"other.asi", dll_with_version(named_here, Damage::language_entry_outside_file)},
          {L"plugins\\Vasperine.asi", dll_with_version(named_here, Damage::data_outside_image)},
          {L"plugins\\other.asi", dll_with_version(named_here, Damage::data_outside_image)},
          {L"scripts\\Vasperine.asi", dll_with_version(named_here, Damage::data_past_image_end)},
          {L"scripts\\other.asi", dll_with_version(named_here, Damage::data_past_image_end)}},
         {"  plugin: Vasperine.asi, version unknown", "  plugin: plugins\\Vasperine.asi, version unknown",
          "  plugin: scripts\\Vasperine.asi, version unknown", copies_note(3, "Vasperine.asi")}},
        {"a renamed copy whose version resource holds a block too short before its strings",
         0,
         {{L"renamed.asi",
           dll_with_version(test_resource::version_block({{2, 4, 6}, "Vasperine.asi", true, true}))}},
         {"  plugin: none in this folder or the folders inside it"}},
        {"a version resource whose data entry ends past the image",
         0,
         {{L"Vasperine.asi", dll_with_version(named_here, Damage::data_entry_at_image_end)},
          {L"other.asi", dll_with_version(named_here, Damage::data_entry_at_image_end)}},
         {"  plugin: Vasperine.asi, version unknown"}},
        {"version resources that name it, or not, and with or without their signature",
         0,
         {{L"Vasperine.asi", dll_of_version(2, 4, 6, "", false)},
          {L"plugins\\renamed.asi", dll_of_version(2, 4, 6, "VASPERINE.asi", false)},
          {L"plugins\\signed.asi", dll_of_version(2, 4, 6, "vasperine.asi")},
          {L"scripts\\other.asi", dll_of_version(2, 4, 6, "Vasperine.dll")}},
         {"  plugin: Vasperine.asi, version unknown", "  plugin: plugins\\renamed.asi, version unknown",
          "  plugin: plugins\\signed.asi, version 2.4.6", copies_note(3, "Vasperine.asi")}},
        // The platform drops the dot at the end of a folder's name when it
        // builds a path: no loader reaches a copy inside by its path.
        {"a renamed copy in a folder whose name ends in a dot, beside one that loads",
         0,
         {{L"Vasperine.asi", plugin},
          {L"scripts\\mod.\\renamed.asi", dll_of_version(2, 4, 6, "Vasperine.asi")}},
         {"  plugin: Vasperine.asi, version " + kVersion,
          "  plugin: scripts\\mod.\\renamed.asi, version 2.4.6; Windows drops the dot at the end of "
          "scripts\\mod.\\, so no loader loads it from there: delete it"}},
        {"a copy below a folder whose name ends in a dot",
         0,
         {{L"mod.\\sub\\Vasperine.asi", plugin}},
         {"  plugin: mod.\\sub\\Vasperine.asi, version " + kVersion +
          "; Windows drops the dot at the end of mod.\\, so no loader loads it from there: move it beside "
          "the "
          "game"}},
        // The system's loader maps no path this long, so they are read
        // from their own bytes, as bounded as the mapping's. A loader that
        // comes may build their paths in ANSI, as the folder has none.
        {"copies at a path too long for the system's loader",
         MAX_PATH - 5,
         {{L"Vasperine.asi", plugin},
          {L"plugins\\renamed.asi", dll_of_version(2, 4, 6, "Vasperine.asi")},
          {L"plugins\\Vasperine.asi", program({})},
          {L"scripts\\Vasperine.asi", dll_with_version(named_here, Damage::data_outside_image)},
          {L"scripts\\other.asi", dll_with_version(named_here, Damage::data_past_image_end)}},
         {"  plugin: Vasperine.asi, version " + kVersion,
          "  plugin: plugins\\renamed.asi, version 2.4.6" + too_long,
          "  plugin: plugins\\Vasperine.asi, damaged: not a 32-bit DLL; download it again",
          "  plugin: scripts\\Vasperine.asi, version unknown" + too_long}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder scratch(L"vasperine-copies");
        std::wstring folder = scratch.path();
        if (c.folder_length != 0) {
            folder += L'\\' + std::wstring(c.folder_length - folder.size() - 1, L'g');
            ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr));
        }
        for (const wchar_t* place : {L"\\plugins", L"\\scripts"}) {
            ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + folder + place).c_str(), nullptr));
        }
        for (const File& file : c.files) {
            for (std::size_t slash = file.path.find(L'\\'); slash != std::wstring::npos;
                 slash = file.path.find(L'\\', slash + 1)) {
                CreateDirectoryW((L"\\\\?\\" + folder + L'\\' + file.path.substr(0, slash)).c_str(), nullptr);
            }
            HANDLE out = CreateFileW((L"\\\\?\\" + folder + L'\\' + file.path).c_str(), GENERIC_WRITE, 0,
                                     nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(out, INVALID_HANDLE_VALUE);
            DWORD written = 0;
            WriteFile(out, file.bytes.data(), static_cast<DWORD>(file.bytes.size()), &written, nullptr);
            CloseHandle(out);
        }
        check::GameFolders folders;
        Lines lines;
        for (const std::string& line : utf8_lines(check::folder_block(folders.folder(folder)))) {
            if (line.rfind("  plugin: ", 0) == 0 ||
                line.find(" copies of Vasperine.asi") != std::string::npos) {
                lines.push_back(line);
            }
        }
        EXPECT_EQ(lines, c.lines);
        if (c.folder_length != 0) {
            // A scratch folder removes only what its own paths reach.
            for (const File& file : c.files) {
                DeleteFileW((L"\\\\?\\" + folder + L'\\' + file.path).c_str());
            }
            for (const wchar_t* place : {L"\\plugins", L"\\scripts", L""}) {
                RemoveDirectoryW((L"\\\\?\\" + folder + place).c_str());
            }
        }
    }
}

// A version resource whose data runs past the image is not read from the
// memory beyond it, though another mapping there makes that readable: what
// lies there is another file's, as the first bytes of the next copy
// mapped may be.
TEST(Folder, AVersionResourceRunningPastTheImageIsNotReadBeyondIt) {
    const ScratchFolder folder(L"vasperine-past-image");
    const std::wstring path = folder.write(
        L"Vasperine.asi", dll_with_version(test_resource::version_block({{2, 4, 6}, "Vasperine.asi"}),
                                           test_resource::Damage::data_past_image_end));
    check::ProgramFile module;
    ASSERT_EQ(module.open(path, true).fault, check::FileFault::none);
    const std::uint32_t image_size = module.headers().mapped_size();
    auto* const past = reinterpret_cast<std::uint8_t*>(module.mapping().base()) + image_size;
    // The data's size runs a megabyte past its start.
    constexpr std::size_t kBeyond = 0x00100000;
    MEMORY_BASIC_INFORMATION region{};
    ASSERT_NE(VirtualQuery(past, &region, sizeof region), 0U);
    void* const committed = region.State == MEM_FREE
                                ? VirtualAlloc(past, kBeyond, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY)
                                : nullptr;
    if (committed == nullptr && region.State != MEM_COMMIT) {
        GTEST_SKIP() << "the memory past the mapping is reserved by another";
    }
    const check::VersionFacts facts = check::version_of(module.mapping(), image_size);
    EXPECT_FALSE(facts.has_file_version);
    EXPECT_EQ(utf8(facts.original_filename), "");
    if (committed != nullptr) {
        VirtualFree(committed, 0, MEM_RELEASE);
    }
}

// A copy that another program replaces while the check reads it, as an
// updater or a mod manager may, is neither damaged nor the plugin of any
// version the check could tell: it is read again at the next check.
class ReplacedWhileRead : public check::ProgramFile {
public:
    ReplacedWhileRead(const ScratchFolder& folder, std::wstring name)
        : folder_(folder), name_(std::move(name)) {}

private:
    void headers_read() override {
        // Moved away, and another file moved into its place.
        const std::wstring other = folder_.write(L"new.asi", program({}));
        EXPECT_TRUE(MoveFileW(folder_.file(name_).c_str(), folder_.file(L"old.asi").c_str()) != 0 &&
                    MoveFileW(other.c_str(), folder_.file(name_).c_str()) != 0)
            << "error " << GetLastError();
    }

    const ScratchFolder& folder_;
    std::wstring name_;
};

TEST(Folder, ACopyReplacedWhileItIsReadIsNotCalledDamaged) {
    const ScratchFolder folder(L"vasperine-replaced");
    const std::wstring path = folder.write(L"Vasperine.asi", copy_of("VASPERINE_PLUGIN"));
    ReplacedWhileRead module(folder, L"Vasperine.asi");
    const check::CopyCheck copy = check::check_copy(module, path, L"Vasperine.asi");
    EXPECT_TRUE(copy.is_copy);
    EXPECT_EQ(copy.condition, check::CopyCondition::version_unknown);
}

// Loaders that read their folder's path in the ANSI code page cannot reach
// a folder whose name it cannot spell, not even by a best-fit letter.
TEST(Folder, SaysWhenItsPathDoesNotFitTheAnsiCodePage) {
    ASSERT_EQ(GetACP(), 1252U) << "the cases are written for the Western code page";
    const std::string note =
        "  note: this folder's path has characters outside the system's ANSI code page; loaders that read "
        "ANSI "
        "paths cannot load plugins from here";
    struct Name {
        const wchar_t* name;
        bool fits;
    };
    for (const Name& n : {Name{L"Игры", false}, Name{L"M\u0101ori", false}, Name{L"Caf\u00e9", true}}) {
        SCOPED_TRACE(utf8(n.name));
        const ScratchFolder game(n.name);
        const Lines lines = folder_lines(game);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), note), n.fits ? 0 : 1);
        // UTF-8 holds every character.
        const Lines in_utf8 = block_on(game, not_under_wine(CP_UTF8));
        EXPECT_EQ(std::count(in_utf8.begin(), in_utf8.end(), note), 0);
    }
}

// Loaders that read names in the ANSI code page and build full paths from
// the folder's cannot reach a folder whose path it cannot spell; those
// that read wide names, or search the current folder by the relative
// pattern .\*.asi, can. Without a loader, any may come.
TEST(Folder, TellsOfTheFolderPathOnlyWhereALoaderBuildsAnAnsiPathFromIt) {
    const std::string note =
        "  note: this folder's path has characters outside the system's ANSI code page; loaders that read "
        "ANSI paths cannot load plugins from here";
    const struct {
        const char* what;
        std::vector<Bytes> loaders;
        bool noted;
    } cases[] = {
        {"no loader", {}, true},
        {"wide names", {widely_used_kind()}, false},
        {"the relative pattern", {dot_pattern_kind()}, false},
        {"a full path", {small_subfolders_kind()}, true},
        {"the relative pattern and a full path", {dot_pattern_kind(), small_subfolders_kind()}, true},
        {"a full path in a loader that loads nothing: its companion is not there",
         {plugins_only_kind(), classic_kind("loader1")},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder game(L"\u0418\u0433\u0440\u044B");
        for (std::size_t i = 0; i < c.loaders.size(); ++i) {
            game.write(L"loader" + std::to_wstring(i) + L".dll", dll_holding(c.loaders[i]));
        }
        game.write(L"loader1.ini", narrow("[GlobalSets]\r\nLoadPlugins=0\r\n"));
        const Lines lines = block_on(game, not_under_wine(1252));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), note), c.noted ? 1 : 0);
    }
}

std::string native_only_note(const std::string& loader) {
    const std::string stem = loader.substr(0, loader.size() - 4);
    return "  note: under Wine, " + loader +
           " here is set native only, so the game cannot reach the system's own " + loader +
           " through it and fails; set it native then builtin: WINEDLLOVERRIDES=\"" + stem +
           "=n,b\" %command%";
}

std::string disabled_note(const std::string& loader) {
    const std::string stem = loader.substr(0, loader.size() - 4);
    return "  note: under Wine, " + loader +
           " here is disabled, so the game cannot start; set it native then builtin: WINEDLLOVERRIDES=\"" +
           stem + "=n,b\" %command%";
}

// Under Wine a loader whose name Wine has a DLL of runs only when set native
// first, and hands the game's calls on only when set builtin after: by the
// environment, else by the key of the program that reaches it, else by the
// key for every program, each value read as Wine 8 reads it. Wine's
// settings and its own DLLs are the test's, given in place of this
// system's.
TEST(Folder, UnderWineNotesEachLoaderByTheSettingsOfTheProgramsThatReachIt) {
    using namespace std::string_literals;
    const ScratchFolder game(L"vasperine-wine");
    FakeWineSettings settings;
    for (const char letter : std::string("abcdfghijkmnopqr")) {
        const std::wstring name = from_utf8(std::string("vasperineproxy") + letter + ".dll");
        game.write(name, dll_holding(dot_pattern_kind(), letter == 'k'));
        settings.system_files.push_back(name);
    }
    // A name that Wine has no DLL of: the folder's file loads whatever the
    // settings.
    game.write(L"vasperineproxye.dll", dll_holding(dot_pattern_kind()));
    // A name with dots, which the note's setting names whole but ".dll".
    game.write(L"vasperine.proxy.l.dll", dll_holding(dot_pattern_kind()));
    settings.system_files.emplace_back(L"vasperine.proxy.l.dll");
    game.write(L"game.exe", program({}, {"KERNEL32.dll", "vasperineproxyg.dll", "vasperineproxyi.dll",
                                         "vasperineproxyj.dll", "vasperineproxym.dll", "vasperineproxyn.dll",
                                         "vasperineproxyo.dll", "vasperineproxyp.dll", "vasperineproxyq.dll",
                                         "vasperineproxyr.dll"}));
    game.write(L"launcher.exe",
               program(narrow("vasperineproxyg.dll vasperineproxyi.dll vasperineproxyj.dll")));
    game.write(L"tool.exe", program({}));

    const std::wstring global = L"Software\\Wine\\DllOverrides";
    const std::wstring own = L"Software\\Wine\\AppDefaults\\game.exe\\DllOverrides";
    settings.values = {
        {global, L"vasperineproxyb", text_value(L"native,builtin")},  // the environment wins
        {global, L"*VasperineProxyC", text_value(L"n,b")},
        {own, L"vasperineproxyg", text_value(L"n,b")},  // for game.exe only
        {own, L"vasperineproxyi", text_value(L"n")},    // over the key for every program
        {global, L"vasperineproxyi", text_value(L"n,b")},
        // Any type, read as text up to its first zero.
        {global, L"vasperineproxym", {check::kRegistryExpandableText, utf16_bytes(L"native,builtin\0"s)}},
        {global, L"vasperineproxyn", {check::kRegistryBinary, utf16_bytes(L"n,b")}},
        {global, L"vasperineproxyo", {check::kRegistryTexts, utf16_bytes(L"native\0,builtin\0\0"s)}},
        // 34 characters: too long for Wine to read, so as none.
        {global, L"vasperineproxyp", text_value(L"native,builtin" + std::wstring(20, L' '))},
        // Empty: the DLL disabled.
        {global, L"vasperineproxyr", text_value(L"")},
    };
    settings.overrides = L"mscoree,mshtml=;VasperineProxyA=n,b;vasperineproxyb.dll=b;vasperineproxyf=n;" +
                         game.path() + L"\\VASPERINEPROXYH.DLL=n,b;vasperineproxyq=";

    check::GameFolders folders;
    for (const wchar_t* name : {L"tool.exe", L"launcher.exe", L"game.exe", L"GAME.EXE"}) {
        check::check_program(game.file(name), &folders);
    }
    const check::GameFolder& folder = folders.folder(game.path());
    check::FolderPlatform platform{true, 1252, &settings};
    Lines notes;
    for (const std::string& line : utf8_lines(check::folder_block(folder, platform))) {
        if (line.rfind("  note: ", 0) == 0) {
            notes.push_back(line);
        }
    }
    // The loaders that no program reaches get none.
    EXPECT_EQ(notes, (Lines{wine_note("vasperineproxyg.dll") + ", for launcher.exe",
                            native_only_note("vasperineproxyi.dll") + ", for game.exe",
                            wine_note("vasperineproxyj.dll"), native_only_note("vasperineproxyo.dll"),
                            wine_note("vasperineproxyp.dll"), disabled_note("vasperineproxyq.dll"),
                            disabled_note("vasperineproxyr.dll")}));

    // With no program checked, each loader's note is as the settings
    // without a program's own have it.
    check::GameFolders unchecked;
    Lines without_programs;
    for (const std::string& line : utf8_lines(check::folder_block(unchecked.folder(game.path()), platform))) {
        if (line.rfind("  note: ", 0) == 0) {
            without_programs.push_back(line);
        }
    }
    EXPECT_EQ(without_programs,
              (Lines{wine_note("vasperine.proxy.l.dll"), wine_note("vasperineproxyb.dll"),
                     wine_note("vasperineproxyd.dll"), native_only_note("vasperineproxyf.dll"),
                     wine_note("vasperineproxyg.dll"), wine_note("vasperineproxyj.dll"),
                     native_only_note("vasperineproxyo.dll"), wine_note("vasperineproxyp.dll"),
                     disabled_note("vasperineproxyq.dll"), disabled_note("vasperineproxyr.dll")}));

    // Not under Wine, none of it applies.
    platform.under_wine = false;
    const Lines lines = utf8_lines(check::folder_block(folder, platform));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("  note: ", 0) == 0; }),
              0);
}

// A program seen running with a loader loaded from the folder needs no
// Wine note about it: the note leaves it out, and is not given when that
// leaves no program; a loader of another folder or name counts for none.
TEST(Folder, UnderWineNoNoteCountsAProgramSeenRunningWithTheLoader) {
    const ScratchFolder game(L"vasperine-wine-seen");
    game.write(L"vasperineproxys.dll", dll_holding(dot_pattern_kind()));
    game.write(L"game.exe", program({}, {"KERNEL32.dll", "vasperineproxys.dll"}));
    game.write(L"launcher.exe", program({}, {"KERNEL32.dll", "vasperineproxys.dll"}));
    FakeWineSettings settings;
    settings.system_files = {L"vasperineproxys.dll"};
    settings.overrides = L"mscoree,mshtml=";
    check::GameFolders folders;
    for (const wchar_t* name : {L"game.exe", L"launcher.exe"}) {
        check::check_program(game.file(name), &folders);
    }
    const check::GameFolder& folder = folders.folder(game.path());
    const check::FolderPlatform platform{true, 1252, &settings};
    const auto notes = [&folder, &platform](const std::vector<check::LoadedLoader>& loaded) {
        Lines found;
        for (const std::string& line : utf8_lines(check::folder_block(folder, platform, loaded))) {
            if (line.rfind("  note: ", 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    };
    const std::wstring& here = game.path();
    // Set native only, the loader fails the game that runs it all the same.
    settings.overrides = L"mscoree,mshtml=;vasperineproxys=n";
    EXPECT_EQ(notes({{here, L"game.exe", L"vasperineproxys.dll"}}),
              Lines{native_only_note("vasperineproxys.dll")});
    settings.overrides = L"mscoree,mshtml=";
    const std::string note = wine_note("vasperineproxys.dll");
    EXPECT_EQ(notes({}), Lines{note});
    EXPECT_EQ(notes({{here, L"GAME.EXE", L"VasperineProxyS.dll"}}), Lines{note + ", for launcher.exe"});
    EXPECT_EQ(
        notes({{here, L"game.exe", L"vasperineproxys.dll"}, {here, L"launcher.exe", L"vasperineproxys.dll"}}),
        Lines{});
    EXPECT_EQ(
        notes({{here + L"\\other", L"game.exe", L"vasperineproxys.dll"}, {here, L"game.exe", L"other.dll"}}),
        Lines{note});
}

// This system's own folder and settings: Wine has a DLL named dinput8.dll,
// none named vorbisfile.dll, and a folder named fakeload.dll is no DLL.
TEST(Folder, UnderWineNotesOnlyTheLoadersThatWineHasADllOf) {
    const ScratchFolder game(L"vasperine-wine-own");
    game.write(L"dinput8.dll", dll_holding(dot_pattern_kind()));
    game.write(L"vorbisfile.dll", dll_holding(dot_pattern_kind()));
    game.write(L"fakeload.dll", dll_holding(dot_pattern_kind()));
    const std::wstring fakeload = check::path_in(check::system_folder(), L"fakeload.dll");
    ASSERT_TRUE(CreateDirectoryW(fakeload.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const ScopedEnvironmentVariable overrides(L"WINEDLLOVERRIDES", L"mscoree,mshtml=");
    Lines notes;
    for (const std::string& line : folder_lines(game)) {
        if (line.rfind("  note: ", 0) == 0) {
            notes.push_back(line);
        }
    }
    RemoveDirectoryW(fakeload.c_str());
    EXPECT_EQ(notes, Lines{wine_note("dinput8.dll")});
}

// An entry that never ends, a link to a device that gives bytes for as long
// as they are read, is read no further than its size: the check ends, and
// takes it for no loader and no program.
TEST(Folder, AnEntryThatNeverEndsHoldsNothingUp) {
    const ScratchFolder game(L"vasperine-endless");
    game.write(L"game.exe", program({}, {"dinput8.dll"}));
    game.write(L"dinput8.dll", dll_holding(dot_pattern_kind()));
    const UnixLink dll(game.path(), L"endless.dll", "/dev/zero");
    const UnixLink exe(game.path(), L"endless.exe", "/dev/zero");
    ASSERT_TRUE(dll.made() && exe.made()) << "these tests run under Wine";

    const Finished run = run_program(build_file("VASPERINE_CHECK"),
                                     {game.file(L"game.exe"), game.file(L"endless.exe")}, game.path());
    ASSERT_TRUE(run.ended) << run.output;
    const Lines lines = details_lines(run.output);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  loader: dinput8.dll, which this program imports"), 1)
        << run.output;
    EXPECT_EQ(std::count(
                  lines.begin(), lines.end(),
                  "  loader: dinput8.dll, which looks for .asi files in the folder the game is started from"),
              1)
        << run.output;
    EXPECT_EQ(run.output.find("endless.dll"), std::string::npos) << run.output;
}

// Files named from several folders: each folder's block once, in the order
// in which its programs first appear, whatever the case its name is given
// in, and none for a folder whose file could not be checked.
TEST(Folder, OneBlockForEachFolderOfTheProgramsChecked) {
    const std::wstring check = build_file("VASPERINE_CHECK");
    const ScratchFolder first(L"vasperine-first");
    const ScratchFolder second(L"vasperine-second");
    const ScratchFolder third(L"vasperine-third");
    first.write(L"game.exe", program({}, {"dinput8.dll"}));
    first.write(L"dinput8.dll", dll_holding(dot_pattern_kind()));
    second.write(L"tool.exe", program({}));
    third.write(L"notes.exe", narrow("not a program"));

    std::wstring first_upper = first.path();
    CharUpperW(first_upper.data());
    const std::wstring in_upper = first_upper + L"\\game.exe";
    const Finished run = run_program(check,
                                     {second.file(L"tool.exe"), first.file(L"game.exe"),
                                      third.file(L"notes.exe"), first.file(L"GAME.EXE"), in_upper},
                                     first.path());
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exit_code, 1U);
    const Lines lines = details_lines(run.output);
    Lines heads;
    for (const std::string& line : lines) {
        if (line.rfind("  ", 0) != 0) {
            heads.push_back(line);
        }
    }
    EXPECT_EQ(heads, (Lines{utf8(second.file(L"tool.exe")), utf8(first.file(L"game.exe")),
                            utf8(third.file(L"notes.exe")), utf8(first.file(L"GAME.EXE")), utf8(in_upper),
                            utf8(second.path()) + "\\", utf8(first.path()) + "\\"}))
        << run.output;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  loader: dinput8.dll, which this program imports"), 3);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  loader: none in this folder"), 1);
}

}  // namespace

namespace {

// The answer's lines for the programs `names` of `game`, as the report
// starts: the heading, the answer and the lines under it.
Lines answer_on(const ScratchFolder& game, const std::vector<std::wstring>& names) {
    std::vector<check::Target> targets;
    targets.reserve(names.size());
    for (const std::wstring& name : names) {
        targets.push_back({name, game.file(name)});
    }
    check::GameFolders folders;
    Lines lines;
    for (const std::wstring& line : check::whole_report(targets, folders).lines) {
        if (line.empty()) {
            break;
        }
        lines.push_back(utf8(line));
    }
    return lines;
}

std::string replaced(std::string text, const std::string& mark, const std::string& value) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
        text.replace(at, mark.size(), value);
    }
    return text;
}

}  // namespace

// The answer comes first, from the same facts as the blocks: READY with
// what loads what, or the things to do, numbered once, in the order a
// player does them (the loader, the copies, the loader's settings, Wine);
// a program that is not the game gets a line of its own and no advice.
TEST(Answer, FirstTellsWhatToDoForEachLayoutOfTheFolder) {
    const Bytes plugin = copy_of("VASPERINE_PLUGIN");
    const Bytes beside = dll_holding(dot_pattern_kind());
    const Bytes with_settings = dll_holding(widely_used_kind());
    const Bytes unknown = dll_holding(narrow("load every *.asi file"));
    const Bytes classic = dll_holding(classic_kind("asi_loader"));
    const Bytes thread = dll_holding(thread_kind());
    const Bytes companion = dll_holding({});
    // The list holds names, one a line.
    const Bytes excludes = narrow("[excludes]\r\nVasperine.asi\r\n");
    const Bytes program_off = narrow("[exclusivesets]\r\nloadplugins=0\r\n");
    const Bytes one_down = dll_holding(widely_used_kind());
    const Bytes game = program({}, {"KERNEL32.dll", "asi_loader.dll"});
    const Bytes alone = program({}, {"KERNEL32.dll"});
    const Bytes naming = program(joined({narrow("asi_loader.dll"), {0}}), {"KERNEL32.dll"});
    const Bytes launcher = test_program::file_bytes(test_program::at_base(
        [] {
            test_program::Layout layout = test_program::owning_sites(0x004014B0);
            layout.imports = {"KERNEL32.dll", "asi_loader.dll"};
            return layout;
        }(),
        0x00800000, 0x00350000));
    const Bytes plugins_off = narrow("[GlobalSets]\r\nLoadPlugins=0\r\n");
    const std::string ready =
        "READY: game.exe loads asi_loader.dll, which loads Vasperine.asi. Start the game from its own "
        "folder.";
    const std::string get_loader = "Get an ASI loader for 32-bit games and put it beside ";
    struct Case {
        const char* what;
        std::vector<std::pair<std::wstring, const Bytes*>> files;
        std::vector<std::wstring> programs;
        Lines expected;  // after the heading; {folder} is the folder's path
    };
    const Case cases[] = {
        {"ready",
         {{L"game.exe", &game}, {L"asi_loader.dll", &beside}, {L"Vasperine.asi", &plugin}},
         {L"game.exe"},
         {ready}},
        {"ready, with a copy no loader loads and a launcher",
         {{L"game.exe", &game},
          {L"launcher.exe", &launcher},
          {L"asi_loader.dll", &beside},
          {L"Vasperine.asi", &plugin},
          {L"late\\Vasperine.asi", &plugin}},
         {L"game.exe", L"launcher.exe"},
         {ready, "  Also: delete late\\Vasperine.asi; no loader here loads it.",
          "  launcher.exe: not the game; Vasperine.asi changes nothing there."}},
        {"two copies that load: the one by the plugin's own name kept",
         {{L"game.exe", &game},
          {L"asi_loader.dll", &beside},
          {L"Vasperine-copy.asi", &plugin},
          {L"Vasperine.asi", &plugin}},
         {L"game.exe"},
         {ready, "  Also: delete Vasperine-copy.asi; Vasperine.asi loads too, and one copy is enough."}},
        {"no loader and no copy",
         {{L"game.exe", &alone}},
         {L"game.exe"},
         {"NOT READY: 2 things to do:", "  1. " + get_loader + "game.exe.",
          "  2. Copy Vasperine.asi into {folder}."}},
        {"a copy where the loader does not look",
         {{L"game.exe", &game},
          {L"asi_loader.dll", &beside},
          {L"scripts\\Sub\\Deeper\\Vasperine.asi", &plugin}},
         {L"game.exe"},
         {"NOT READY: 1 thing to do:", "  1. Move scripts\\Sub\\Deeper\\Vasperine.asi into {folder}."}},
        // The platform drops the dot at the end of a folder's name.
        {"a copy below a folder whose name ends in a dot",
         {{L"game.exe", &game}, {L"asi_loader.dll", &one_down}, {L"scripts\\mod.\\Vasperine.asi", &plugin}},
         {L"game.exe"},
         {"NOT READY: 1 thing to do:", "  1. Move scripts\\mod.\\Vasperine.asi into {folder}."}},
        {"the loader's settings keep it from loading, and no copy",
         {{L"game.exe", &game}, {L"asi_loader.dll", &with_settings}, {L"asi_loader.ini", &plugins_off}},
         {L"game.exe"},
         {"NOT READY: 2 things to do:", "  1. Copy Vasperine.asi into {folder}.",
          "  2. In asi_loader.ini set LoadPlugins=1."}},
        {"only the launcher reaches the loader",
         {{L"game.exe", &alone},
          {L"launcher.exe", &launcher},
          {L"asi_loader.dll", &beside},
          {L"Vasperine.asi", &plugin}},
         {L"game.exe", L"launcher.exe"},
         {"NOT READY: 1 thing to do:", "  1. " + get_loader + "game.exe.",
          "  launcher.exe: not the game; Vasperine.asi changes nothing there."}},
        {"two game programs, one without the loader",
         {{L"game.exe", &game},
          {L"game_dx9.exe", &alone},
          {L"asi_loader.dll", &beside},
          {L"Vasperine.asi", &plugin}},
         {L"game.exe", L"game_dx9.exe"},
         {"NOT READY: 1 thing to do:", "  1. " + get_loader + "game_dx9.exe."}},
        {"two game programs, no loader and no copy: each thing once",
         {{L"game.exe", &alone}, {L"game_dx9.exe", &alone}},
         {L"game.exe", L"game_dx9.exe"},
         {"NOT READY: 2 things to do:", "  1. " + get_loader + "game.exe and game_dx9.exe.",
          "  2. Copy Vasperine.asi into {folder}."}},
        {"two game programs that both load it",
         {{L"game.exe", &game},
          {L"game_dx9.exe", &game},
          {L"asi_loader.dll", &beside},
          {L"Vasperine.asi", &plugin}},
         {L"game.exe", L"game_dx9.exe"},
         {"READY: game.exe and game_dx9.exe load asi_loader.dll, which loads Vasperine.asi. Start the "
          "game from its own folder."}},
        {"ready, by a loader of its own folder",
         {{L"game.exe", &game}, {L"asi_loader.dll", &with_settings}, {L"Vasperine.asi", &plugin}},
         {L"game.exe"},
         {"READY: game.exe loads asi_loader.dll, which loads Vasperine.asi. Start the game."}},
        {"a loader of a kind the check does not know",
         {{L"game.exe", &game}, {L"asi_loader.dll", &unknown}, {L"Vasperine.asi", &plugin}},
         {L"game.exe"},
         {"CANNOT TELL: asi_loader.dll is a loader of a kind the check does not know. Start the game and run "
          "the check again: it then tells what the game loaded."}},
        {"a loader without the companion it needs",
         {{L"game.exe", &game}, {L"asi_loader.dll", &classic}, {L"Vasperine.asi", &plugin}},
         {L"game.exe"},
         {"NOT READY: 1 thing to do:",
          "  1. Put the game's own asi_loader.dll, renamed asi_loaderhooked.dll, beside asi_loader.dll: the "
          "loader hands the game's calls on to it."}},
        {"a copy the loader's settings for the game exclude",
         {{L"game.exe", &game},
          {L"asi_loader.dll", &classic},
          {L"asi_loaderhooked.dll", &companion},
          {L"scripts\\Vasperine.asi", &plugin},
          {L"scripts\\game\\settings.ini", &excludes}},
         {L"game.exe"},
         {"NOT READY: 1 thing to do:",
          "  1. In scripts\\game\\settings.ini, take Vasperine.asi out of [excludes]."}},
        {"the loader's settings for the game keep it from loading",
         {{L"game.exe", &game},
          {L"asi_loader.dll", &classic},
          {L"asi_loaderhooked.dll", &companion},
          {L"Vasperine.asi", &plugin},
          {L"scripts\\game\\settings.ini", &program_off}},
         {L"game.exe"},
         {"NOT READY: 1 thing to do:", "  1. In scripts\\game\\settings.ini set loadplugins=1."}},
        {"a copy in capitals, where the loader loads names holding .asi as they are",
         {{L"game.exe", &game}, {L"asi_loader.dll", &thread}, {L"VASPERINE.ASI", &plugin}},
         {L"game.exe"},
         {"NOT READY: 1 thing to do:", "  1. Rename VASPERINE.ASI to Vasperine.asi."}},
        {"the game names the loader but does not import it",
         {{L"game.exe", &naming}, {L"asi_loader.dll", &beside}, {L"Vasperine.asi", &plugin}},
         {L"game.exe"},
         {"CANNOT TELL: game.exe does not import asi_loader.dll; it names it, so it may load it while it "
          "runs, "
          "or never. Start the game and run the check again: it then tells what the game loaded."}},
        {"no program is the game",
         {{L"launcher.exe", &launcher}, {L"asi_loader.dll", &beside}},
         {L"launcher.exe"},
         {"NO GAME: none of these programs is one that Vasperine.asi patches.",
          "  launcher.exe: not the game; Vasperine.asi changes nothing there."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder folder(L"vasperine-answer");
        for (const auto& [name, bytes] : c.files) {
            write_in_folders(folder, name, *bytes);
        }
        Lines expected{"vasperine-check " + kVersion + " in " + utf8(folder.path()) + "\\"};
        for (const std::string& line : c.expected) {
            expected.push_back(replaced(line, "{folder}", utf8(folder.path()) + "\\"));
        }
        EXPECT_EQ(answer_on(folder, c.programs), expected);
    }
}

// Under Wine every loader that the game reaches and that Wine's settings
// keep from running goes into one thing to do; for a folder that no Steam
// library holds, as here, in the prefix's own settings.
TEST(Answer, UnderWineOneLaunchOptionHoldsEveryLoaderThatNeedsIt) {
    const ScopedEnvironmentVariable overrides(L"WINEDLLOVERRIDES", L"mscoree,mshtml=");
    const ScratchFolder folder(L"vasperine-answer-wine");
    const Bytes loader = dll_holding(dot_pattern_kind());
    folder.write(L"dinput8.dll", loader);
    folder.write(L"winmm.dll", loader);
    folder.write(L"Vasperine.asi", copy_of("VASPERINE_PLUGIN"));
    folder.write(L"game.exe", program({}, {"KERNEL32.dll", "winmm.dll", "dinput8.dll"}));
    EXPECT_EQ(
        answer_on(folder, {L"game.exe"}),
        (Lines{"vasperine-check " + kVersion + " in " + utf8(folder.path()) + "\\",
               "NOT READY: 1 thing to do:",
               "  1. In the game's settings of its launcher, or in winecfg's Libraries tab for its prefix, "
               "set dinput8 and winmm to native then builtin."}));
}

// A loader that another program holds may be the one the game needs, by
// any name the game imports it by, and a loader's settings file that
// another program holds may keep it from the copy: the files cannot settle
// it, and the answer says how to.
TEST(Answer, CannotTellWhileAnotherProgramHoldsALoaderOrItsSettings) {
    const struct {
        const char* what;
        const wchar_t* loader;
        Bytes loader_bytes;
        const wchar_t* held;
        std::string subject;
        const char* global_load = "0";  // scripts\global.ini's LoadPlugins
    } cases[] = {
        {"a loader", L"dinput8.dll", dll_holding(dot_pattern_kind()), L"dinput8.dll", "dinput8.dll"},
        {"a loader of no loader's name", L"engine.dll", dll_holding(dot_pattern_kind()), L"engine.dll",
         "engine.dll"},
        {"a loader's settings file", L"asi_loader.dll", dll_holding(widely_used_kind()),
         L"scripts\\global.ini", "scripts\\global.ini"},
        // Its settings for the game alone decide over the global ones.
        {"a loader's settings file for the game", L"asi_loader.dll", dll_holding(classic_kind("asi_loader")),
         L"scripts\\game\\settings.ini", "scripts\\game\\settings.ini", "1"},
        // Beside a loader that loads the plugin, a DLL of any name may
        // still be one the game imports.
        {"a DLL beside a loader that loads", L"asi_loader.dll", dll_holding(dot_pattern_kind()),
         L"engine.dll", "engine.dll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder folder(L"vasperine-answer-held");
        folder.write(L"engine.dll", {});
        folder.write(c.loader, c.loader_bytes);
        folder.write(L"asi_loaderhooked.dll", {});
        write_in_folders(folder, L"scripts\\global.ini",
                         narrow(std::string("[GlobalSets]\r\nLoadPlugins=") + c.global_load + "\r\n"));
        write_in_folders(folder, L"scripts\\game\\settings.ini",
                         narrow("[exclusivesets]\r\nloadplugins=0\r\n"));
        folder.write(L"Vasperine.asi", copy_of("VASPERINE_PLUGIN"));
        folder.write(L"game.exe", program({}, {"KERNEL32.dll", utf8(c.loader)}));
        HANDLE held = CreateFileW(folder.file(c.held).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const Lines lines = answer_on(folder, {L"game.exe"});
        check::GameFolders folders;
        const std::vector<std::wstring> report =
            check::whole_report({{L"game.exe", folder.file(L"game.exe")}}, folders).lines;
        CloseHandle(held);
        // A held settings file is told in the details too.
        if (c.subject.size() > 4 && c.subject.compare(c.subject.size() - 4, 4, ".ini") == 0) {
            const std::string told =
                "  loader: " + utf8(c.loader) + " reads " + c.subject +
                ", which cannot be read now: another program holds it; close it and check again";
            EXPECT_EQ(std::count(report.begin(), report.end(), from_utf8(told)), 1);
        }
        EXPECT_EQ(lines, (Lines{"vasperine-check " + kVersion + " in " + utf8(folder.path()) + "\\",
                                "CANNOT TELL: " + c.subject +
                                    " cannot be read now: another program holds it. Close that program and "
                                    "run the check again."}));
    }
}

// While the game runs, what it loaded decides; its things to do are the
// folder's, or else starting it again.
TEST(Answer, WhileTheGameRunsWhatItLoadedDecides) {
    const ScratchFolder folder(L"vasperine-answer-running");
    folder.write(L"asi_loader.dll", dll_holding(dot_pattern_kind()));
    folder.write(L"game.exe", program({}, {"KERNEL32.dll", "asi_loader.dll"}));
    folder.write(L"launcher.exe", program({}, {"KERNEL32.dll"}));
    check::GameFolders folders;
    const check::ProgramFacts game = check::check_program(folder.file(L"game.exe"), &folders);
    const check::FolderFacts facts = check::folder_facts(folders.folder(folder.path()), not_under_wine(1252));
    const auto process = [&folder](std::uint32_t id, bool loaded, bool patched) {
        check::ProcessFacts running;
        running.shown = L"game.exe";
        running.program = L"game.exe";
        running.folder = folder.path();
        running.id = id;
        if (loaded) {
            running.plugins = {L"Vasperine.asi"};
        }
        running.sites.push_back(
            {0x00748745, check::SiteInProcess::read, 0x00400000, 0x00800000, {}, 4, patched});
        return running;
    };
    const check::ProcessFacts works = process(4242, true, true);
    const check::ProcessFacts also_works = process(4300, true, true);
    const check::ProcessFacts not_loaded = process(4242, false, false);
    check::ProcessFacts native_only = process(4242, true, true);
    native_only.loaders = {{L"asi_loader.dll", check::LoaderInProcess::loaded_here}};
    check::ProcessFacts refused = process(4242, false, false);
    refused.reading = check::ProcessReading::refused;
    refused.refusal = check::ReadRefusal::as_administrator;
    check::ProcessFacts started_elsewhere = process(4242, false, false);
    started_elsewhere.elsewhere_loader = L"asi_loader.dll";
    started_elsewhere.working_folder = L"C:\\Other\\";
    check::ProcessFacts loading_later = process(4242, false, false);
    loading_later.later_loader = L"asi_loader.dll";
    struct Case {
        const char* what;
        std::vector<const check::ProcessFacts*> processes;
        Lines expected;
    };
    const Case cases[] = {
        {"patched",
         {&works},
         {"WORKS: game.exe, running as process 4242, loaded Vasperine.asi and is patched."}},
        {"two processes, patched",
         {&works, &also_works},
         {"WORKS: game.exe (process 4242) and game.exe (process 4300) loaded Vasperine.asi and are "
          "patched."}},
        {"not loaded, and no copy",
         {&not_loaded},
         {"NOT WORKING: game.exe, running as process 4242, did not load Vasperine.asi. 1 thing to do:",
          "  1. Copy Vasperine.asi into " + utf8(folder.path()) + "\\."}},
        {"started from another folder, with a loader of the folder it is started from",
         {&started_elsewhere},
         {"NOT WORKING: game.exe, running as process 4242, did not load Vasperine.asi. 1 thing to do:",
          "  1. Start the game from its own folder, " + utf8(folder.path()) + "\\."}},
        {"a loader that loads a few seconds after the start, early on",
         {&loading_later},
         {"CANNOT TELL: game.exe, running as process 4242, has not loaded Vasperine.asi yet: asi_loader.dll "
          "loads .asi files a few seconds after the game starts. Run the check again in a moment."}},
        {"loaded through a loader that Wine's settings give native only",
         {&native_only},
         {"NOT WORKING: game.exe, running as process 4242, loaded Vasperine.asi, but under Wine its "
          "asi_loader.dll is set native only, so the game fails at its first call into it. 1 thing to do:",
          "  1. In the game's settings of its launcher, or in winecfg's Libraries tab for its prefix, set "
          "asi_loader to native then builtin."}},
        {"run as administrator",
         {&refused},
         {"CANNOT TELL: game.exe, running as process 4242, cannot be read. Run vasperine-check as "
          "administrator."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Under Wine, set native only for the game: the note the block gives
        // then, in a folder that no Steam library holds.
        check::FolderFacts under_wine = facts;
        if (c.processes.front() == &native_only) {
            under_wine.wine_notes.push_back({0, check::WineLoadOrder::native_only, {L"game.exe"}, false});
        }
        const check::FolderAnswer answer = check::answer_for(under_wine, {{L"game.exe", &game}}, c.processes);
        Lines lines;
        for (const std::wstring& line : check::answer_lines(folder.path() + L"\\", answer)) {
            lines.push_back(utf8(line));
        }
        lines.erase(lines.begin());
        EXPECT_EQ(lines, c.expected);
    }
}
