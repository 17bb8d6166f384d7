// Measures what the running game's block adds to the check: the check,
// started without arguments in a game's folder (the game, the tests' plugin
// loader, Vasperine.asi and the check) while the game runs there, against
// the same folder with nothing running. The game is the tests' running
// host, started before and ended after each of its runs, untimed; each
// round takes the two in turn, and one untimed run of each first warms the
// file cache. A run of the check with the game running must show its block.
// Run as: running_cost <folder> <running host> <loader> <Vasperine.asi>
//                      <vasperine-check.exe> <output file>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/game_folder.h"
#include "bench/timed_run.h"
#include "tests/check/running_game.h"

namespace {

constexpr int kRounds = 21;

struct Contender {
    bool game_running;
    std::vector<double> times;
};

std::wstring copy_into(const std::wstring& from, const std::wstring& folder, const wchar_t* name) {
    const std::wstring to = folder + L"\\" + name;
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0
               ? L""
               : L"cannot copy to " + to + L": error " + std::to_wstring(GetLastError());
}

// Runs the check once, with the game running or not, and keeps its time
// when `kept`; fails when the game or the check did not run well.
bool run_once(const bench::ProgramRunner& runner, const std::wstring& folder, Contender& contender,
              bool kept) {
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
    int blocks = 0;
    for (std::size_t at = 0; (at = text.find(", running as process ", at)) != std::string::npos; ++at) {
        ++blocks;
    }
    return blocks;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 7) {
        std::fwprintf(stderr,
                      L"usage: running_cost <folder> <running host> <loader> <Vasperine.asi> "
                      L"<vasperine-check.exe> <output file>\n");
        return 2;
    }
    const std::wstring folder = bench::full_path(argv[1]);
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring problem = copy_into(bench::full_path(argv[2]), folder, L"game.exe");
    for (const auto& [from, name] :
         {std::pair{argv[3], L"asi_loader.dll"}, std::pair{argv[4], L"Vasperine.asi"},
          std::pair{argv[5], bench::kCheckName}}) {
        if (problem.empty()) {
            problem = copy_into(bench::full_path(from), folder, name);
        }
    }
    if (!problem.empty()) {
        std::fwprintf(stderr, L"running_cost: %ls\n", problem.c_str());
        return 1;
    }
    const std::wstring output_path = bench::full_path(argv[6]);
    int shown = 0;
    {
        const bench::ProgramRunner runner(output_path);
        if (!runner.ready()) {
            std::fwprintf(stderr, L"running_cost: cannot write %ls\n", argv[6]);
            return 1;
        }
        Contender running{true, {}};
        Contender idle{false, {}};
        Contender* contenders[] = {&running, &idle};
        if (!bench::take_turns(contenders, kRounds, [&](Contender& contender, bool kept) {
                return run_once(runner, folder, contender, kept);
            })) {
            return 1;
        }
        bench::print_comparison("running game: running vs not", "ms", running.times, idle.times, 1.20);
    }
    if ((shown = running_blocks_in(output_path)) != kRounds + 1) {
        std::fwprintf(stderr, L"running_cost: %d running blocks in %ls, not %d\n", shown, argv[6],
                      kRounds + 1);
        return 1;
    }
    return 0;
}
