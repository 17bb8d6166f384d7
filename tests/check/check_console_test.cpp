// vasperine-check.exe on a console, as players see it. On a console of its
// own (double-clicked, or with files dropped onto its icon) it shows its
// report, asks for Enter and waits, so that its window stays open to be
// read, and Enter closes it. Started from a shell's console it ends at
// once. Its text reaches the screen as the characters it is, names beyond
// ASCII included.

#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/check/check_console.h"
#include "tests/check/check_process.h"
#include "tests/check/sample_programs.h"
#include "tests/check/scratch_folder.h"

namespace {

using ScreenLines = std::vector<std::wstring>;

const std::wstring kPrompt = L"Press Enter to close.";
const std::wstring kGameProgram = L"Ωmega-игра-é.exe";

ScreenLines on_screen(std::initializer_list<std::vector<std::string>> parts) {
    ScreenLines lines;
    for (const std::vector<std::string>& part : parts) {
        for (const std::string& line : part) {
            lines.push_back(from_utf8(line));
        }
    }
    return lines;
}

class CheckConsole : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(check_.empty()) << "VASPERINE_CHECK is not set";
        ASSERT_TRUE(CopyFileW(check_.c_str(), own_check().c_str(), TRUE));
        game_.write(L"A.exe", sample_programs::known_program());
        game_.write(kGameProgram, sample_programs::unknown_program());
    }

    std::wstring own_check() const { return game_.file(L"vasperine-check.exe"); }
    std::vector<std::string> folder_block() const {
        return sample_programs::empty_folder_block(utf8(game_.path()));
    }

    const std::wstring check_ = build_file("VASPERINE_CHECK");
    const ScratchFolder game_;
};

TEST_F(CheckConsole, OnAConsoleOfItsOwnShowsItsReportThenWaitsForEnter) {
    struct Start {
        const char* how;
        std::vector<std::wstring> arguments;
        ScreenLines report;
    };
    const Start starts[] = {
        {"a file dropped onto its icon",
         {kGameProgram},
         on_screen({{utf8(kGameProgram)}, sample_programs::unknown_report(), folder_block()})},
        {"double-clicked",
         {},
         on_screen({{"A.exe"},
                    sample_programs::known_report(),
                    {utf8(kGameProgram)},
                    sample_programs::unknown_report(),
                    folder_block()})},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.how);
        ConsoleRun run(own_check(), start.arguments, game_.path(), Company::none, start.report);
        ASSERT_EQ(run.fault(), "");
        ASSERT_TRUE(run.shows(kPrompt)) << "it ended without waiting";
        ScreenLines expected = start.report;
        expected.push_back(kPrompt);
        EXPECT_EQ(run.details(), expected);

        run.press_enter();
        ASSERT_TRUE(run.ends()) << "Enter did not end its wait";
        EXPECT_EQ(run.exit_code(), 0U);
    }
}

TEST_F(CheckConsole, OnAConsoleItSharesEndsWithoutWaiting) {
    const ScreenLines report =
        on_screen({{utf8(kGameProgram)}, sample_programs::unknown_report(), folder_block()});
    ConsoleRun run(own_check(), {kGameProgram}, game_.path(), Company::the_test, report);
    ASSERT_EQ(run.fault(), "");
    EXPECT_FALSE(run.shows(kPrompt)) << "it waited on a console that the test shares";
    ASSERT_TRUE(run.ends());
    // The cursor rests on the line after the report.
    ScreenLines expected = report;
    expected.emplace_back();
    EXPECT_EQ(run.details(), expected);
    EXPECT_EQ(run.exit_code(), 0U);
}

// The path `line`, which has no space, as a console of `width` columns
// shows it: cut a column short of the width, the rest indented four.
ScreenLines cut_path(const std::wstring& line, std::size_t width) {
    ScreenLines lines{line.substr(0, width - 1)};
    for (std::size_t at = width - 1; at < line.size(); at += width - 5) {
        lines.push_back(L"    " + line.substr(at, width - 5));
    }
    return lines;
}

// On a console 40 columns wide, a line that does not fit breaks at the last
// space that does, a column short of the width, the rest indented four
// spaces deeper than the line's own indent; a word longer than a line is
// cut where the line ends.
TEST_F(CheckConsole, OnANarrowConsoleLinesWrapAtWords) {
    ScreenLines report =
        on_screen({{utf8(kGameProgram)},
                   {"  build: unknown, entry key 0x004014B0", "  patch site: 0x00748745 in the image,",
                    "      section .text, holds 8B 44 24 04", "  verdict: patched when Vasperine.asi",
                    "      loads", "  loader: none in this folder", "  loader names it imports: none"}});
    for (const std::wstring& line : cut_path(game_.path() + L"\\", 40)) {
        report.push_back(line);
    }
    for (const char* line : {"  plugin: none in this folder or the", "      folders inside it",
                             "  loader: none: no DLL here looks for", "      .asi files"}) {
        report.push_back(from_utf8(line));
    }
    ConsoleRun run(own_check(), {kGameProgram}, game_.path(), Company::none, report, 40);
    ASSERT_EQ(run.fault(), "");
    ASSERT_TRUE(run.shows(kPrompt)) << "it ended without waiting";
    ScreenLines expected = report;
    expected.push_back(kPrompt);
    EXPECT_EQ(run.details(), expected);
    run.press_enter();
    ASSERT_TRUE(run.ends());
    EXPECT_EQ(run.exit_code(), 0U);
}

}  // namespace
