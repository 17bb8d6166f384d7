// vasperine-check.exe as players start it: with files named on its command
// line, and with none from the game's folder, where it checks the programs
// beside itself. Its output is read as a script reads it, through a pipe
// or a file, where it comes as UTF-8 and the check never waits.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/check/check_process.h"
#include "tests/check/scratch_folder.h"
#include "tests/check/test_program.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kUnknownBuild = "  build: unknown, entry key 0x004014B0";
const std::string kSite = "  patch site: 0x00748745 in the image, section .text, holds 8B 44 24 04";
const std::string kPatched = "  verdict: patched when Vasperine.asi loads";

// Names beyond ASCII, as players' folders and files have them.
const std::wstring kGameFolder = L"Игры Ελληνικά café";
const std::wstring kGameProgram = L"Ωmega-игра-é.exe";

Lines known_report() {
    return {"  build: S 1.1 E, entry key 0x0082533C", kSite, kPatched};
}

std::vector<std::uint8_t> known_program() {
    return test_program::file_bytes(test_program::owning_sites(0x0082533C));
}

std::vector<std::uint8_t> unknown_program() {
    return test_program::file_bytes(test_program::owning_sites(0x004014B0));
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
    EXPECT_EQ(
        output_lines(all_good.output),
        concatenated({{utf8(kGameProgram), kUnknownBuild, kSite, kPatched}, {"game.exe"}, known_report()}));
    EXPECT_EQ(all_good.exit_code, 0U);

    const Finished one_bad =
        run_program(check_, {L"notes.txt", L"missing.exe", folder.file(L"game.exe")}, folder.path());
    ASSERT_TRUE(one_bad.ended);
    EXPECT_EQ(output_lines(one_bad.output),
              concatenated({{"notes.txt", "  error: not a Windows program"},
                            {"missing.exe", "  error: cannot be opened: File not found."},
                            {utf8(folder.file(L"game.exe"))},
                            known_report()}));
    EXPECT_EQ(one_bad.exit_code, 1U);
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
    const Lines lines = output_lines(run.output);
    ASSERT_GE(lines.size(), 5U) << run.output;
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), concatenated({{"game.exe"}, known_report()}));
    EXPECT_EQ(lines[4], "notepad.exe");
    const Lines notepad(lines.begin() + 5, lines.end());
    if (notepad != known_report()) {
        EXPECT_EQ(
            notepad,
            Lines{
                "  error: this system maps a program of its own by that name instead; check a renamed copy"});
    }
}

TEST_F(CheckRun, WithoutArgumentsChecksTheProgramsBesideItselfInNameOrder) {
    const ScratchFolder elsewhere;
    elsewhere.write(L"other.exe", known_program());
    const ScratchFolder game(kGameFolder);
    ASSERT_TRUE(CopyFileW(check_.c_str(), game.file(L"vasperine-check.exe").c_str(), TRUE));
    game.write(L"b.exe", unknown_program());
    game.write(L"A.exe", known_program());
    game.write(kGameProgram, unknown_program());
    game.write(L"readme.txt", {'h', 'i'});
    game.write(L"setup.exe.bak", known_program());
    CreateDirectoryW(game.file(L"redist.exe").c_str(), nullptr);
    const std::vector<std::uint8_t> unchanged = read_file(game.file(L"A.exe"));

    // Started from another folder, as Explorer and shortcuts may; its output
    // goes into a file.
    const Finished run =
        run_program(game.file(L"vasperine-check.exe"), {}, elsewhere.path(), CapturedBy::file);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(output_lines(run.output), concatenated({{"A.exe"},
                                                      known_report(),
                                                      {"b.exe", kUnknownBuild, kSite, kPatched},
                                                      {utf8(kGameProgram), kUnknownBuild, kSite, kPatched}}));
    EXPECT_EQ(run.exit_code, 0U);
    EXPECT_EQ(read_file(game.file(L"A.exe")), unchanged);
}

TEST_F(CheckRun, WithNothingToCheckSaysSoAndFails) {
    const ScratchFolder game(kGameFolder);
    ASSERT_TRUE(CopyFileW(check_.c_str(), game.file(L"vasperine-check.exe").c_str(), TRUE));

    const Finished run = run_program(game.file(L"vasperine-check.exe"), {}, game.path());
    ASSERT_TRUE(run.ended);
    const Lines lines = output_lines(run.output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "No programs (*.exe) to check in " + utf8(game.path()) + ".");
    EXPECT_EQ(run.exit_code, 1U);
}

}  // namespace
