// Measures what the running game's block adds to the check: the check,
// started without arguments in a game's folder (the game, the tests' plugin
// loader, Vasperine.asi and the check) while the game runs there, against
// the same folder with nothing running. The game is the tests' running
// host, started before and ended after each of its runs, untimed; each
// round takes the two in turn, and one untimed run of each first warms the
// file cache. A run of the check with the game running must show its block.
// Then the same with forty processes of the game running, and with one
// that holds four hundred modules: each runs for all the rounds, and the
// check with no game runs in a twin folder whose program has another name,
// so that the processes running are the same for both and only the blocks
// differ.
// Run as: running_cost <folder> <running host> <loader> <Vasperine.asi>
//                      <vasperine-check.exe> <many_modules.asi> <bare DLL> <output file>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/figures.h"
#include "bench/game_folder.h"
#include "bench/timed_run.h"
#include "tests/check/running_game.h"

namespace {

constexpr int kRounds = 21;
// The running game's blocks within a fifth of the check with no game.
constexpr double kRunningGoal = 1.20;

struct Contender {
    bool game_running;  // started and ended around each run
    std::wstring folder;
    std::vector<double> times;
};

std::wstring copy_into(const std::wstring& from, const std::wstring& folder, const std::wstring& name) {
    const std::wstring to = folder + L"\\" + name;
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0
               ? L""
               : L"cannot copy to " + to + L": error " + std::to_wstring(GetLastError());
}

// Runs the check once, with the game running or not, and keeps its time
// when `kept`; fails when the game or the check did not run well.
bool run_once(const bench::ProgramRunner& runner, Contender& contender, bool kept) {
    const std::wstring& folder = contender.folder;
    const std::wstring check = L"\"" + folder + L"\\" + bench::kCheckName + L"\"";
    bench::FinishedRun run{};
    bool game_well = true;
    if (contender.game_running) {
        RunningGame game(folder + L"\\game.exe", folder);
        game_well = game.ready();
        if (game_well) {
            run = runner.run(check, folder);
        }
        game_well = game.end() && game_well;
    } else {
        run = runner.run(check, folder);
    }
    if (!game_well || !run.started || run.exit_code != 0) {
        std::fwprintf(stderr, L"running_cost: %ls (exit code %lu)\n",
                      !game_well ? L"the game did not run well" : L"the check failed", run.exit_code);
        return false;
    }
    if (kept) {
        contender.times.push_back(run.milliseconds);
    }
    return true;
}

// How many running blocks the check's output holds.
int running_blocks_in(const std::wstring& output_path) {
    HANDLE file = CreateFileW(output_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return -1;
    }
    std::string text(GetFileSize(file, nullptr), '\0');
    DWORD got = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
    CloseHandle(file);
    // A block's first line ends in the process's id; other lines that name
    // the process go on after it.
    constexpr std::string_view kHead = ", running as process ";
    int blocks = 0;
    for (std::size_t at = 0; (at = text.find(kHead, at)) != std::string::npos; ++at) {
        const std::size_t end = text.find_first_not_of("0123456789", at + kHead.size());
        blocks += end == std::string::npos || text[end] == '\r' || text[end] == '\n' ? 1 : 0;
    }
    return blocks;
}

// Makes `folder` a game's: the host as `program`, the loader, the plugin
// and the check; with `many_modules`, also the plugin that loads four
// hundred DLLs, and those DLLs in the folder mods inside it.
std::wstring write_game(const std::wstring& folder, const wchar_t* const* argv, const wchar_t* program,
                        bool many_modules) {
    bench::remove_folder(folder);
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring problem = copy_into(bench::full_path(argv[2]), folder, program);
    for (const auto& [from, name] :
         {std::pair{argv[3], L"asi_loader.dll"}, std::pair{argv[4], L"Vasperine.asi"},
          std::pair{argv[5], bench::kCheckName}}) {
        if (problem.empty()) {
            problem = copy_into(bench::full_path(from), folder, name);
        }
    }
    if (problem.empty() && many_modules) {
        problem = copy_into(bench::full_path(argv[6]), folder, L"many_modules.asi");
        const std::wstring mods = folder + L"\\mods";
        CreateDirectoryW(mods.c_str(), nullptr);
        for (int i = 0; problem.empty() && i < 400; ++i) {
            wchar_t name[16];
            std::swprintf(name, sizeof name / sizeof name[0], L"m%03d.dll", i);
            problem = copy_into(bench::full_path(argv[7]), mods, name);
        }
    }
    return problem;
}

// Times the check in `game_folder`, where `processes` processes of the
// game run for the whole time, against the same in `idle_folder`, a twin
// whose program is named otherwise; prints the line `what`.
bool compare_with_running(const wchar_t* const* argv, const std::wstring& game_folder,
                          const std::wstring& idle_folder, int processes, bool many_modules,
                          const char* what) {
    std::wstring problem = write_game(game_folder, argv, L"game.exe", many_modules);
    if (problem.empty()) {
        problem = write_game(idle_folder, argv, L"idle.exe", many_modules);
    }
    if (!problem.empty()) {
        std::fwprintf(stderr, L"running_cost: %ls\n", problem.c_str());
        return false;
    }
    const std::wstring output_path = bench::full_path(argv[8]);
    bool compared = false;
    {
        std::vector<std::unique_ptr<RunningGame>> games;
        for (int i = 0; i < processes; ++i) {
            games.push_back(std::make_unique<RunningGame>(game_folder + L"\\game.exe", game_folder));
            if (!games.back()->ready()) {
                std::fwprintf(stderr, L"running_cost: the game did not start\n");
                return false;
            }
        }
        const bench::ProgramRunner runner(output_path);
        if (!runner.ready()) {
            std::fwprintf(stderr, L"running_cost: cannot write %ls\n", output_path.c_str());
            return false;
        }
        Contender running{false, game_folder, {}};
        Contender idle{false, idle_folder, {}};
        Contender* contenders[] = {&running, &idle};
        compared = bench::take_turns(contenders, kRounds, [&](Contender& contender, bool kept) {
            return run_once(runner, contender, kept);
        });
        if (compared) {
            bench::print_comparison(what, "ms", running.times, idle.times, kRunningGoal);
        }
        for (const auto& game : games) {
            compared = game->end() && compared;
        }
    }
    const int shown = running_blocks_in(output_path);
    if (compared && shown != (kRounds + 1) * processes) {
        std::fwprintf(stderr, L"running_cost: %d running blocks in %ls, not %d\n", shown, output_path.c_str(),
                      (kRounds + 1) * processes);
        compared = false;
    }
    bench::remove_folder(game_folder);
    bench::remove_folder(idle_folder);
    return compared;
}

// The game started and ended around each of the check's runs, against the
// same folder with nothing running.
bool compare_one_game(const wchar_t* const* argv, const std::wstring& folder) {
    const std::wstring problem = write_game(folder, argv, L"game.exe", false);
    if (!problem.empty()) {
        std::fwprintf(stderr, L"running_cost: %ls\n", problem.c_str());
        return false;
    }
    const std::wstring output_path = bench::full_path(argv[8]);
    {
        const bench::ProgramRunner runner(output_path);
        if (!runner.ready()) {
            std::fwprintf(stderr, L"running_cost: cannot write %ls\n", output_path.c_str());
            return false;
        }
        Contender running{true, folder, {}};
        Contender idle{false, folder, {}};
        Contender* contenders[] = {&running, &idle};
        if (!bench::take_turns(contenders, kRounds, [&](Contender& contender, bool kept) {
                return run_once(runner, contender, kept);
            })) {
            return false;
        }
        bench::print_comparison("running game: running vs not", "ms", running.times, idle.times,
                                kRunningGoal);
    }
    const int shown = running_blocks_in(output_path);
    if (shown != kRounds + 1) {
        std::fwprintf(stderr, L"running_cost: %d running blocks in %ls, not %d\n", shown, output_path.c_str(),
                      kRounds + 1);
        return false;
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 9) {
        std::fwprintf(stderr,
                      L"usage: running_cost <folder> <running host> <loader> <Vasperine.asi> "
                      L"<vasperine-check.exe> <many_modules.asi> <bare DLL> <output file>\n");
        return 2;
    }
    const std::wstring folder = bench::full_path(argv[1]);
    const bool compared = compare_one_game(argv, folder) &&
                          compare_with_running(argv, folder + L"_40", folder + L"_40_idle", 40, false,
                                               "40 processes: running vs no game") &&
                          compare_with_running(argv, folder + L"_400", folder + L"_400_idle", 1, true,
                                               "400 modules: running vs no game");
    return compared ? 0 : 1;
}
