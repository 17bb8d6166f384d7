// Measures what the check's report on a game's folder costs: the check,
// started without arguments in a folder of a hundred 4 MiB DLLs, a few of
// them plugin loaders, one program and a tree of data folders that it
// walks for copies of the plugin, against a plain program that reads the
// same DLLs and program once in pieces and does nothing else; then the same
// in a folder whose one DLL is of 1 GiB, and of 3 GiB. Both are whole
// processes, started alike, in rounds that take them in turn; one untimed
// run of each first warms the file cache. Each folder is made anew before
// its timing.
// Run as: folder_cost <folder> <game program> <vasperine-check.exe>
//                     <read_folder.exe> <output file>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/game_folder.h"
#include "bench/timed_run.h"

namespace {

constexpr int kRounds = 31;
constexpr int kHugeRounds = 9;
// A huge file is read as fast as many small ones: no more than a quarter
// above the plain read.
constexpr double kOneHugeDllGoal = 1.25;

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

// Times the check's report on `folder`, made ready, against the plain
// read of its files, and prints the line `what` with `goal`.
bool compare_in(const std::wstring& folder, const std::wstring& read_folder, const std::wstring& output,
                int rounds, const char* what, double goal) {
    const bench::ProgramRunner runner(output);
    if (!runner.ready()) {
        std::fwprintf(stderr, L"folder_cost: cannot write %ls\n", output.c_str());
        return false;
    }
    Contender check{L"the check", quoted(folder + L"\\" + bench::kCheckName), {}};
    Contender plain{L"the plain read", quoted(read_folder) + L" " + quoted(folder), {}};
    Contender* contenders[] = {&check, &plain};
    if (!bench::take_turns(contenders, rounds, [&](Contender& contender, bool kept) {
            return run_once(runner, folder, contender, kept);
        })) {
        return false;
    }
    bench::print_comparison(what, "ms", check.times, plain.times, goal);
    return true;
}

// One DLL far larger than a game's others, as an engine's or a browser's
// is: whether the check reads one file as fast as it reads many. Fewer
// rounds, as each reads gigabytes; the folder is removed afterwards.
bool compare_one_huge_dll(const std::wstring& folder, std::uint64_t size, const wchar_t* const* argv,
                          const char* what) {
    const std::wstring problem =
        bench::write_huge_dll_folder(folder, size, bench::full_path(argv[2]), bench::full_path(argv[3]));
    const bool compared =
        problem.empty() && compare_in(folder, bench::full_path(argv[4]), bench::full_path(argv[5]),
                                      kHugeRounds, what, kOneHugeDllGoal);
    if (!problem.empty()) {
        std::fwprintf(stderr, L"folder_cost: %ls\n", problem.c_str());
    }
    bench::remove_folder(folder);
    return compared;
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
    constexpr std::uint64_t kGiB = std::uint64_t{1024} * 1024 * 1024;
    const bool compared =
        compare_in(folder, bench::full_path(argv[4]), bench::full_path(argv[5]), kRounds,
                   "folder report: check vs plain read", 1.50) &&
        compare_one_huge_dll(folder + L"_1gib", kGiB, argv, "one 1 GiB DLL: check vs read") &&
        compare_one_huge_dll(folder + L"_3gib", 3 * kGiB, argv, "one 3 GiB DLL: check vs read");
    return compared ? 0 : 1;
}
