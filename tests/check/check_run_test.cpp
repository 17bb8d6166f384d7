// vasperine-check.exe as players start it: with files named on its command
// line, and with none from the game's folder, where it checks the programs
// beside itself. Its output is read as a script reads it, through a pipe
// or a file, where it comes as UTF-8 and the check never waits, though it
// runs on a console of its own.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/check/check_process.h"
#include "tests/check/sample_programs.h"
#include "tests/check/scratch_folder.h"
#include "tests/check/unix_named_file.h"

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

const std::string kVersion =
    std::getenv("VASPERINE_VERSION") != nullptr ? std::getenv("VASPERINE_VERSION") : "";
using sample_programs::empty_folder_block;
using sample_programs::known_program;
using sample_programs::known_report;
using sample_programs::unknown_program;
using sample_programs::unknown_report;

// Names beyond ASCII, as players' folders and files have them.
const std::wstring kGameFolder = L"Игры Ελληνικά café";
const std::wstring kGameProgram = L"Ωmega-игра-é.exe";

bool cannot_be_opened(const std::string& line) {
    return line.rfind("  error: cannot be opened: ", 0) == 0;
}

Lines concatenated(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class CheckRun : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(check_.empty()) << "VASPERINE_CHECK is not set"; }

    const std::wstring check_ = build_file("VASPERINE_CHECK");
};

TEST_F(CheckRun, ReportsEachNamedFileInTheGivenOrderAndFailsWhenOneCannotBeChecked) {
    const ScratchFolder folder;
    folder.write(L"game.exe", known_program());
    folder.write(kGameProgram, unknown_program());
    folder.write(L"notes.txt", {'h', 'i', '\r', '\n'});

    const Finished all_good = run_program(check_, {kGameProgram, L"game.exe"}, folder.path());
    ASSERT_TRUE(all_good.ended) << "the check waited with its output redirected";
    EXPECT_EQ(details_lines(all_good.output), concatenated({{utf8(kGameProgram)},
                                                            unknown_report(),
                                                            {"game.exe"},
                                                            known_report(),
                                                            empty_folder_block(utf8(folder.path()))}));
    EXPECT_EQ(all_good.exit_code, 0U);

    const Finished one_bad =
        run_program(check_, {L"notes.txt", L"missing.exe", folder.file(L"game.exe")}, folder.path());
    ASSERT_TRUE(one_bad.ended);
    EXPECT_EQ(details_lines(one_bad.output),
              concatenated({{"notes.txt", "  error: not a Windows program"},
                            {"missing.exe", "  error: cannot be opened: File not found."},
                            {utf8(folder.file(L"game.exe"))},
                            known_report(),
                            empty_folder_block(utf8(folder.path()))}));
    EXPECT_EQ(one_bad.exit_code, 1U);
}

// A report that cannot be written is lost to the player or the script
// that asked for it: the check fails, though every file could be checked.
TEST_F(CheckRun, FailsWhenItsReportCannotBeWritten) {
    const ScratchFolder folder;
    folder.write(L"game.exe", known_program());
    struct Lost {
        const char* name;
        CapturedBy output;
    };
    const Lost lost[] = {
        {"a full disk", CapturedBy::full_disk},
        {"a handle that names nothing", CapturedBy::closed_handle},
        {"a pipe that nobody reads", CapturedBy::closed_pipe},
    };
    for (const Lost& where : lost) {
        SCOPED_TRACE(where.name);
        if (where.output == CapturedBy::full_disk && !has_full_disk_device()) {
            continue;
        }
        const Finished run = run_program(check_, {L"game.exe"}, folder.path(), where.output);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exit_code, 1U);
    }
}

// A line that the output takes none of, telling so only by the count it
// wrote, while it takes every line after: the report is not whole, and the
// check fails. The file's name, as given, makes the first line longer than
// the pipe holds; the rest fits.
TEST_F(CheckRun, FailsWhenALineOfItsReportIsLostThoughLaterOnesAreWritten) {
    const ScratchFolder folder;
    folder.write(L"game.exe", known_program());
    std::wstring long_name;
    for (int i = 0; i < 1000; ++i) {
        long_name += L".\\";
    }
    long_name += L"game.exe";

    const Finished run = run_program(check_, {long_name}, folder.path(), CapturedBy::pipe_without_wait);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(details_lines(run.output),
              concatenated({known_report(), empty_folder_block(utf8(folder.path()))}))
        << "every line but the first";
    EXPECT_EQ(run.exit_code, 1U);
}

// A name without a folder is the file in the current folder, as players'
// shells mean it, even when another file of that name lies beside the
// check, where the platform's loader would look first.
TEST_F(CheckRun, ReadsTheFileNamedAndNoOtherOfItsName) {
    const ScratchFolder beside_check;
    ASSERT_TRUE(CopyFileW(check_.c_str(), beside_check.file(L"vasperine-check.exe").c_str(), TRUE));
    beside_check.write(L"game.exe", unknown_program());
    const ScratchFolder current;
    current.write(L"game.exe", known_program());
    // Wine's own notepad lies on the loader's search path, and the loader
    // may give its own program for that name even for a full path.
    current.write(L"notepad.exe", known_program());

    const Finished run =
        run_program(beside_check.file(L"vasperine-check.exe"), {L"game.exe", L"notepad.exe"}, current.path());
    ASSERT_TRUE(run.ended);
    const Lines game = concatenated({{"game.exe"}, known_report(), {"notepad.exe"}});
    const Lines block = empty_folder_block(utf8(current.path()));
    const Lines as_named = concatenated({game, known_report(), block});
    const Lines own_program = concatenated(
        {game,
         {"  error: this system maps a program of its own by that name instead; check a renamed copy"},
         block});
    const Lines lines = details_lines(run.output);
    EXPECT_TRUE(lines == as_named || lines == own_program) << run.output;
}

// Names compare as the platform compares them, without regard to case: the
// order, and the check's own name, which is the name it was started by
// and may differ in case from the name in the folder. A search for "*.exe"
// also finds longer extensions through their short names, where the
// platform makes them ("setup.exe_old" as "SETUP~1.EXE").
TEST_F(CheckRun, WithoutArgumentsChecksTheProgramsBesideItselfInNameOrder) {
    const ScratchFolder elsewhere;
    elsewhere.write(L"other.exe", known_program());
    const ScratchFolder game(kGameFolder);
    ASSERT_TRUE(CopyFileW(check_.c_str(), game.file(L"Vasperine-Check.exe").c_str(), TRUE));
    game.write(L"b.exe", unknown_program());
    game.write(L"A.exe", known_program());
    game.write(L"C.exe", unknown_program());
    game.write(kGameProgram, unknown_program());
    game.write(L"readme.txt", {'h', 'i'});
    game.write(L"setup.exe.bak", known_program());
    game.write(L"setup.exe_old", known_program());
    CreateDirectoryW(game.file(L"redist.exe").c_str(), nullptr);
    const std::vector<std::uint8_t> unchanged = read_file(game.file(L"A.exe"));

    // Started from another folder, as Explorer and shortcuts may; its output
    // goes into a file.
    const Finished run =
        run_program(game.file(L"vasperine-check.exe"), {}, elsewhere.path(), CapturedBy::file);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(details_lines(run.output), concatenated({{"A.exe"},
                                                       known_report(),
                                                       {"b.exe"},
                                                       unknown_report(),
                                                       {"C.exe"},
                                                       unknown_report(),
                                                       {utf8(kGameProgram)},
                                                       unknown_report(),
                                                       empty_folder_block(utf8(game.path()), true)}));
    EXPECT_EQ(run.exit_code, 0U);
    EXPECT_EQ(read_file(game.file(L"A.exe")), unchanged);
}

TEST_F(CheckRun, WithNothingToCheckSaysSoAndFails) {
    // A delete character in its folder's name shows as '?'.
    const ScratchFolder game(kGameFolder + L"\x7F");
    ASSERT_TRUE(CopyFileW(check_.c_str(), game.file(L"vasperine-check.exe").c_str(), TRUE));

    const Finished run = run_program(game.file(L"vasperine-check.exe"), {}, game.path());
    ASSERT_TRUE(run.ended);
    const Lines lines = details_lines(run.output);
    ASSERT_FALSE(lines.empty());
    std::string shown_folder = utf8(game.path());
    std::replace(shown_folder.begin(), shown_folder.end(), '\x7F', '?');
    EXPECT_EQ(lines[0], "No programs (*.exe) to check in " + shown_folder + ".");
    EXPECT_EQ(run.exit_code, 1U);
}

// An archive unpacked into a folder of its own, one folder below the game's
// ("Extract All" makes <game>\Vasperine-<version>\), or a mod manager's
// scripts\<mod>\ two folders down: the check looks up to three folders
// above for the nearest that holds the game and checks it; where none
// does, it points at the folder above when that holds programs, and its
// own folder's block follows.
TEST_F(CheckRun, StartedBelowTheGameChecksTheGamesFolderAbove) {
    const std::string put =
        "Put vasperine-check.exe in the game's folder, or name the files: vasperine-check FILE...";
    const Bytes launcher = test_program::file_bytes(
        test_program::at_base(test_program::owning_sites(0x004014B0), 0x00800000, 0x00350000));
    const struct {
        const char* what;
        const wchar_t* above;  // a file in the game's folder
        const Bytes* bytes;
        const wchar_t* below;  // where the check is, inside the game's folder
        bool finds_game;
        bool holds_programs;
    } cases[] = {
        {"a game one folder above", L"game.exe", nullptr, L"Vasperine-2.0.0", true, true},
        {"a game two folders above", L"game.exe", nullptr, L"scripts\\Vasperine", true, true},
        {"only a program that is not the game above", L"launcher.exe", &launcher, L"Vasperine-2.0.0", false,
         true},
        {"only an older check above", L"vasperine-check.exe", nullptr, L"Vasperine-2.0.0", false, false},
        {"no program above", L"readme.txt", nullptr, L"Vasperine-2.0.0", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder game(kGameFolder);
        game.write(c.above, c.bytes != nullptr ? *c.bytes : known_program());
        std::wstring below;
        std::vector<std::wstring> made;
        for (std::wstring rest = c.below;;) {
            const std::size_t slash = rest.find(L'\\');
            below += (below.empty() ? L"" : L"\\") + rest.substr(0, slash);
            made.push_back(game.file(below));
            ASSERT_TRUE(CreateDirectoryW(made.back().c_str(), nullptr));
            if (slash == std::wstring::npos) {
                break;
            }
            rest = rest.substr(slash + 1);
        }
        const std::wstring unpacked = made.back();
        const std::wstring check = unpacked + L"\\vasperine-check.exe";
        ASSERT_TRUE(CopyFileW(check_.c_str(), check.c_str(), TRUE));

        const Finished run = run_program(check, {}, unpacked);
        DeleteFileW(check.c_str());
        for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
            RemoveDirectoryW(folder->c_str());
        }
        ASSERT_TRUE(run.ended);
        if (c.finds_game) {
            const Lines lines = output_lines(run.output);
            ASSERT_GE(lines.size(), 3U);
            EXPECT_EQ(lines[0], "No programs beside vasperine-check.exe; checking the game's folder above, " +
                                    utf8(game.path()) + "\\.");
            EXPECT_EQ(lines[1], "vasperine-check " + kVersion + " in " + utf8(game.path()) + "\\");
            EXPECT_EQ(lines[2], "NOT READY: 2 things to do:");
            EXPECT_EQ(details_lines(run.output), concatenated({{lines[0], "game.exe"},
                                                               known_report(),
                                                               empty_folder_block(utf8(game.path()), true)}));
            EXPECT_EQ(run.exit_code, 0U);
            continue;
        }
        const std::string above =
            "The folder above, " + utf8(game.path()) +
            ", holds programs: move vasperine-check.exe and the files unpacked with it there.";
        EXPECT_EQ(details_lines(run.output),
                  concatenated({{"No programs (*.exe) to check in " + utf8(unpacked) + ".",
                                 c.holds_programs ? above : put},
                                empty_folder_block(utf8(unpacked), true)}));
        EXPECT_EQ(run.exit_code, 1U);
    }
}

// A file's name may hold control characters, which the platform's own calls
// refuse but other systems sharing a disk make: a line end, an escape that
// a terminal acts on, a delete, a character
// that reorders a line's text. Each shows as '?', so that the name stays
// on one line and forges no line of a report, whether the check finds the
// file beside itself or is given its name.
TEST_F(CheckRun, ShowsControlCharactersInNamesAsQuestionMarks) {
    struct Hostile {
        std::wstring name;
        std::string shown;
    };
    const Hostile hostile[] = {
        // C1 controls (NEL, CSI), the line and paragraph separators and the
        // bidirectional controls, which split or reorder a pasted line.
        {L"w\x85\x9B[2J\x2028\x2029\x200E\x200F\x202A\x202E\x2066\x2069\x01.exe", "w??[2J?????????.exe"},
        {L"x\n  verdict: patched when Vasperine.asi loads\n.exe",
         "x?  verdict: patched when Vasperine.asi loads?.exe"},
        {L"y\x1B[2J\x1B[H.exe", "y?[2J?[H.exe"},
        {L"z\r\x7F\x01\x1F.exe", "z????.exe"},
    };
    const ScratchFolder game;
    ASSERT_TRUE(CopyFileW(check_.c_str(), game.file(L"vasperine-check.exe").c_str(), TRUE));
    std::vector<std::unique_ptr<UnixNamedFile>> files;
    for (const Hostile& file : hostile) {
        files.push_back(std::make_unique<UnixNamedFile>(game.path(), file.name, known_program()));
        if (!files.back()->written()) {
            GTEST_SKIP() << "this platform makes no file names with control characters";
        }
    }

    const Finished beside = run_program(game.file(L"vasperine-check.exe"), {}, game.path());
    const Finished named = run_program(game.file(L"vasperine-check.exe"), {hostile[0].name}, game.path());
    ASSERT_TRUE(beside.ended && named.ended);
    // The platform's calls refuse to open these names, so each gets an
    // error line under its name.
    const Lines beside_lines = details_lines(beside.output);
    ASSERT_EQ(beside_lines.size(), 2 * std::size(hostile) + empty_folder_block("").size()) << beside.output;
    for (std::size_t i = 0; i < std::size(hostile); ++i) {
        EXPECT_EQ(beside_lines[2 * i], hostile[i].shown);
        EXPECT_TRUE(cannot_be_opened(beside_lines[2 * i + 1])) << beside_lines[2 * i + 1];
    }
    EXPECT_EQ(beside.exit_code, 1U);

    const Lines named_lines = details_lines(named.output);
    ASSERT_EQ(named_lines.size(), 2U) << named.output;
    EXPECT_EQ(named_lines[0], hostile[0].shown);
    EXPECT_TRUE(cannot_be_opened(named_lines[1])) << named_lines[1];
    EXPECT_EQ(named.exit_code, 1U);
}

}  // namespace

namespace {

// The options: help in any of its three spellings and the version, each
// alone and ending at once with 0; any other word that begins as an option
// does and names no file is refused with 1, before anything is checked.
TEST_F(CheckRun, TellsItsUsageAndVersionAndRefusesAnUnknownOption) {
    const ScratchFolder folder;
    folder.write(L"game.exe", known_program());
    const std::string usage = "vasperine-check " + kVersion +
                              ": tells whether Vasperine.asi will work in a game, from its files alone.";
    const struct {
        std::vector<std::wstring> arguments;
        std::string first_line;
        unsigned long exit_code;
    } cases[] = {
        {{L"--help"}, usage, 0},
        {{L"-h"}, usage, 0},
        {{L"/?"}, usage, 0},
        {{L"game.exe", L"--help"}, usage, 0},
        {{L"--version"}, "vasperine-check " + kVersion, 0},
        {{L"-x"}, "error: unknown option -x; vasperine-check --help shows the options", 1},
        {{L"game.exe", L"/quiet"},
         "error: unknown option /quiet; vasperine-check --help shows the options",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.arguments.back()));
        const Finished run = run_program(check_, c.arguments, folder.path());
        ASSERT_TRUE(run.ended);
        const Lines lines = output_lines(run.output);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.first_line);
        EXPECT_EQ(run.exit_code, c.exit_code);
        const bool usage_given = c.first_line == usage;
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "  READY        the game will load Vasperine.asi: start the game"),
                  usage_given ? 1 : 0);
        if (!usage_given) {
            EXPECT_EQ(lines.size(), 1U);
        }
    }

    // A file whose name begins as an option does is checked all the same.
    folder.write(L"-game.exe", known_program());
    const Finished named = run_program(check_, {L"-game.exe"}, folder.path());
    ASSERT_TRUE(named.ended);
    EXPECT_EQ(details_lines(named.output).front(), "-game.exe");
    EXPECT_EQ(named.exit_code, 0U);
}

}  // namespace
