// What the check tells of a game's folder, and of each program's way to its
// loaders, for folders that the tests lay out themselves: loaders that name
// ".asi" in narrow and in wide text, a 64-bit one, a wrapper that names no
// plugin; programs that import a loader, name it or do neither; copies of
// the plugin in each place the loaders look.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "check/folder/folder_report.h"
#include "check/report.h"
#include "tests/check/check_process.h"
#include "tests/check/scratch_folder.h"
#include "tests/check/test_program.h"
#include "tests/check/test_resource.h"

namespace {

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

// The loader lines of a program's block, the lines after its verdict.
Lines loader_lines_of(const std::wstring& path, check::GameFolders& folders) {
    const Lines lines = utf8_lines(check::check_program(path, &folders).lines);
    Lines loaders;
    for (const std::string& line : lines) {
        if (line.rfind("  loader: ", 0) == 0) {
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

// A game's folder with three loaders, two of the same first letter, a
// wrapper DLL, a file named just ".dll", programs and copies of the plugin.
class GameFolder : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(kVersion.empty()) << "VASPERINE_VERSION is not set";
        CreateDirectoryW(game_.file(L"plugins").c_str(), nullptr);
        CreateDirectoryW(game_.file(L"scripts").c_str(), nullptr);
        game_.write(L"dinput8.dll", dll_holding(joined({narrow("scripts\\*.asi"), {0}})));
        game_.write(L"dsound.dll", dll_holding(wide("%s\\*.ASI")));
        game_.write(L"winmm.dll", dll_holding(narrow("*.asi"), true));
        game_.write(L"d3d9.dll", dll_holding(narrow("shader.asix .asi2 .ASIb")));
        game_.write(L".dll", dll_holding(narrow("*.asi")));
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
        {L"tool.exe",
         {"  loader: dinput8.dll, which this program does not name; it may still load through another DLL",
          "  loader: dsound.dll, which this program does not name; it may still load through another DLL",
          "  loader: winmm.dll, which this program imports"}},
        {L"setup.exe",
         {"  loader: dinput8.dll, which this program does not name; it may still load through another DLL",
          "  loader: dsound.dll, which this program names and may load while it runs",
          "  loader: winmm.dll, which this program imports"}},
        {L"menu.exe",
         {"  loader: dinput8.dll, which this program names and may load while it runs",
          "  loader: dsound.dll, which this program does not name; it may still load through another DLL",
          "  loader: winmm.dll, which this program does not name; it may still load through another DLL"}},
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
            "  loader: dinput8.dll, which looks for .asi files",
            "  loader: dsound.dll, which looks for .asi files",
            "  loader: winmm.dll, which looks for .asi files, is a 64-bit DLL that a 32-bit game cannot load",
            "  note: 2 copies of Vasperine.asi; a loader loads each of them; keep one",
            wine_note("dinput8.dll"), wine_note("dsound.dll")}));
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
    EXPECT_EQ(loader_lines_of(game.file(L"game.exe"), folders), Lines{"  loader: none in this folder"});
    EXPECT_EQ(folder_lines(game),
              (Lines{utf8(game.path()) + "\\",
                     "  plugin: scripts\\Vasperine.asi, damaged: not a 32-bit DLL; download it again",
                     "  loader: none: no DLL here looks for .asi files"}));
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
          "  plugin: scripts\\Vasperine.asi, version " + kVersion,
          "  note: 3 copies of Vasperine.asi; a loader loads each of them; keep one"}},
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
          "  plugin: scripts\\Vasperine.asi, version unknown",
          "  note: 3 copies of Vasperine.asi; a loader loads each of them; keep one"}},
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
          "  plugin: plugins\\signed.asi, version 2.4.6",
          "  note: 3 copies of Vasperine.asi; a loader loads each of them; keep one"}},
        {"a copy whose path is too long for the system's loader",
         MAX_PATH - 5,
         {{L"Vasperine.asi", plugin}},
         {"  plugin: Vasperine.asi, version unknown"}},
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
    }
}

// Under Wine a loader runs only when set native first: by the environment,
// or else by the prefix's registry. Made-up DLL names keep the registry
// values of these cases away from every other test's.
TEST(Folder, UnderWineNotesEachLoaderThatIsNotSetNativeFirst) {
    const ScratchFolder game(L"vasperine-wine");
    const char* const names[] = {"vasperineproxya.dll", "vasperineproxyb.dll", "vasperineproxyc.dll",
                                 "vasperineproxyd.dll"};
    for (const char* name : names) {
        game.write(from_utf8(name), dll_holding(narrow(".asi")));
    }
    HKEY overrides = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &overrides, nullptr),
              ERROR_SUCCESS);
    const struct {
        const wchar_t* name;
        const wchar_t* modes;
    } registry[] = {{L"vasperineproxyb", L"native"}, {L"*VasperineProxyC", L"n,b"}};
    for (const auto& value : registry) {
        const std::size_t size = (wcslen(value.modes) + 1) * sizeof(wchar_t);
        RegSetValueExW(overrides, value.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.modes),
                       static_cast<DWORD>(size));
    }
    wchar_t before[4096] = {};
    const DWORD had = GetEnvironmentVariableW(L"WINEDLLOVERRIDES", before, 4096);
    SetEnvironmentVariableW(L"WINEDLLOVERRIDES",
                            L"mscoree,mshtml=;VasperineProxyA=n,b;vasperineproxyb.dll=b");

    const Lines lines = folder_lines(game);

    SetEnvironmentVariableW(L"WINEDLLOVERRIDES", had != 0 ? before : nullptr);
    for (const auto& value : registry) {
        RegDeleteValueW(overrides, value.name);
    }
    RegCloseKey(overrides);
    Lines notes;
    for (const std::string& line : lines) {
        if (line.rfind("  note: ", 0) == 0) {
            notes.push_back(line);
        }
    }
    EXPECT_EQ(notes, (Lines{wine_note("vasperineproxyb.dll"), wine_note("vasperineproxyd.dll")}));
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
    first.write(L"dinput8.dll", dll_holding(narrow(".asi")));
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
    const Lines lines = output_lines(run.output);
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
