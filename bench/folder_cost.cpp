// Measures what the check's report on a game's folder costs: the check,
// started without arguments in a folder of a hundred 4 MiB DLLs, a few of
// them plugin loaders, one program and a tree of data folders that it
// walks for copies of the plugin, against a plain program that reads the
// same DLLs and program once in pieces and does nothing else. Both are whole
// processes, started alike, in rounds that take them in turn; one untimed
// run of each first warms the file cache. The folder is made anew before
// any timing.
// Run as: folder_cost <folder> <game program> <vasperine-check.exe>
//                     <read_folder.exe> <output file>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/game_folder.h"
#include "bench/timed_run.h"

namespace {

constexpr int kRounds = 31;

// One program under measurement and the times its runs took.
struct Contender {
    const wchar_t* name;
    std::wstring command_line;
    std::vector<double> times;
};

std::wstring quoted(const std::wstring& path) {
    return L"\"" + path + L"\"";
}

// Runs the contender once and keeps its time when `kept`; fails when it
// could not start or did not end well, as then its time says nothing.
bool run_once(const bench::ProgramRunner& runner, const std::wstring& folder, Contender& contender,
              bool kept) {
    const bench::FinishedRun run = runner.run(contender.command_line, folder);
    if (!run.started || run.exit_code != 0) {
        std::fwprintf(stderr, L"folder_cost: %ls %ls (exit code %lu)\n", contender.name,
                      run.started ? L"failed" : L"did not start", run.exit_code);
        return false;
    }
    if (kept) {
        contender.times.push_back(run.milliseconds);
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 6) {
        std::fwprintf(stderr,
                      L"usage: folder_cost <folder> <game program> <vasperine-check.exe> <read_folder.exe> "
                      L"<output file>\n");
        return 2;
    }
    const std::wstring folder = bench::full_path(argv[1]);
    const std::wstring problem =
        bench::write_game_folder(folder, bench::full_path(argv[2]), bench::full_path(argv[3]));
    if (!problem.empty()) {
        std::fwprintf(stderr, L"folder_cost: %ls\n", problem.c_str());
        return 1;
    }
    const bench::ProgramRunner runner(bench::full_path(argv[5]));
    if (!runner.ready()) {
        std::fwprintf(stderr, L"folder_cost: cannot write %ls\n", argv[5]);
        return 1;
    }

    Contender check{L"the check", quoted(folder + L"\\" + bench::kCheckName), {}};
    Contender plain{L"the plain read", quoted(bench::full_path(argv[4])) + L" " + quoted(folder), {}};
    Contender* contenders[] = {&check, &plain};
    if (!bench::take_turns(contenders, kRounds, [&](Contender& contender, bool kept) {
            return run_once(runner, folder, contender, kept);
        })) {
        return 1;
    }
    bench::print_comparison("folder report: check vs plain read", "ms", check.times, plain.times, 1.50);
    return 0;
}
