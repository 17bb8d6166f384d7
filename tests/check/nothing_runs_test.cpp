// Nothing of a game's folder runs in the check. The folder holds DLLs named
// like the system DLLs that plugin loaders stand in for, each of which
// leaves a mark file beside itself when anything loads it, and Wine is set
// to load those from the folder (native first), as players set it for a
// loader. The check, run there as players run it, leaves no mark; a
// program that loads the same DLLs by name leaves each one's, so that a
// load would show.
//
// The setting comes from the test's environment (CTest sets it): a
// program under Wine cannot change WINEDLLOVERRIDES for the programs it
// starts, which take Wine's variables from the environment Wine itself was
// started with.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/wine/wine_overrides.h"
#include "tests/check/check_process.h"
#include "tests/check/scratch_folder.h"
#include "tests/check/test_program.h"

namespace {

const std::vector<std::wstring> kPlanted = {L"version.dll", L"winmm.dll", L"dinput8.dll", L"dbghelp.dll"};

std::vector<std::wstring> marks_in(const ScratchFolder& folder) {
    std::vector<std::wstring> marked;
    for (const std::wstring& dll : kPlanted) {
        if (GetFileAttributesW(folder.file(dll + L".loaded").c_str()) != INVALID_FILE_ATTRIBUTES) {
            marked.push_back(dll);
        }
    }
    return marked;
}

// The check ran and checked the program: its name, and the entry key it
// reads from it, whatever else it tells of the folder.
void expect_checked_the_program(const Finished& run) {
    ASSERT_TRUE(run.ended) << run.output;
    const std::vector<std::string> lines = details_lines(run.output);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "game.exe"), lines.end()) << run.output;
    EXPECT_NE(run.output.find("0x0082533C"), std::string::npos) << run.output;
}

TEST(NothingRuns, TheCheckLoadsNoDllOfTheFolderItChecks) {
    const std::wstring check = build_file("VASPERINE_CHECK");
    const std::wstring planted = build_file("VASPERINE_PLANTED_DLL");
    const std::wstring load_by_name = build_file("VASPERINE_LOAD_BY_NAME");
    for (const std::wstring& dll : kPlanted) {
        ASSERT_EQ(check::wine_load_order(dll, L""), check::WineLoadOrder::native_then_builtin)
            << "run with WINEDLLOVERRIDES=\"version,winmm,dinput8,dbghelp=n,b\"";
    }
    const ScratchFolder game(L"vasperine-planted-dlls");
    ASSERT_TRUE(CopyFileW(check.c_str(), game.file(L"vasperine-check.exe").c_str(), TRUE));
    ASSERT_TRUE(CopyFileW(load_by_name.c_str(), game.file(L"launcher.exe").c_str(), TRUE));
    game.write(L"game.exe", test_program::file_bytes(test_program::owning_sites(0x0082533C)));
    for (const std::wstring& dll : kPlanted) {
        ASSERT_TRUE(CopyFileW(planted.c_str(), game.file(dll).c_str(), TRUE)) << testing::PrintToString(dll);
    }

    {
        SCOPED_TRACE("with no arguments, as a double-click starts it");
        expect_checked_the_program(run_program(game.file(L"vasperine-check.exe"), {}, game.path()));
    }
    {
        SCOPED_TRACE("on named files, the planted DLLs among them");
        std::vector<std::wstring> files = {L"game.exe"};
        files.insert(files.end(), kPlanted.begin(), kPlanted.end());
        expect_checked_the_program(run_program(game.file(L"vasperine-check.exe"), files, game.path()));
    }
    EXPECT_EQ(marks_in(game), std::vector<std::wstring>{});

    const Finished control = run_program(game.file(L"launcher.exe"), kPlanted, game.path());
    ASSERT_TRUE(control.ended);
    EXPECT_EQ(control.exit_code, 0U) << "DLLs that did not load";
    EXPECT_EQ(marks_in(game), kPlanted) << "the planted DLLs leave no mark when loaded";
}

}  // namespace
