// Measures what the check's report on a game's folder costs, started
// without arguments there, against a plain program that lists the same
// folder and reads the same files once in pieces and does nothing else
// (read_folder): in a folder of a hundred 4 MiB DLLs, a few of them plugin
// loaders, with a tree of data folders that it walks for copies of the
// plugin; in one of fifty DLLs of 40 MiB; in a flat folder of ten thousand
// files, fifty of them DLLs; in a tree of fifty thousand files four deep;
// in a folder whose one DLL is of 1 GiB, and of 3 GiB; and in an empty
// folder with no program within the three folders above it, against a
// program that does nothing. All are whole processes, started alike, in
// rounds that take them in turn; one untimed run of each first warms the
// file cache. Each folder is made anew before its timing, and the largest
// are removed after it.
// Run as: folder_cost <folder> <game program> <vasperine-check.exe>
//                     <read_folder.exe> <bare_exe.exe> <output file>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/game_folder.h"
#include "bench/timed_run.h"

namespace {

constexpr int kRounds = 31;
constexpr int kLargeRounds = 9;
// Every folder within a fifth of the plain read, and the empty folder,
// where the check has nothing to read, within 15% of a program that does
// nothing at all.
constexpr double kFolderGoal = 1.20;
constexpr double kEmptyFolderGoal = 1.15;

// One program under measurement and the times its runs took.
struct Contender {
    const wchar_t* name;
    std::wstring command_line;
    unsigned long exit_code;  // as it ends when it has done its work
    std::vector<double> times;
};

std::wstring quoted(const std::wstring& path) {
    return L"\"" + path + L"\"";
}

// Runs the contender once and keeps its time when `kept`; fails when it
// could not start or did not end as it should, as then its time says
// nothing.
bool run_once(const bench::ProgramRunner& runner, const std::wstring& folder, Contender& contender,
              bool kept) {
    const bench::FinishedRun run = runner.run(contender.command_line, folder);
    if (!run.started || run.exit_code != contender.exit_code) {
        std::fwprintf(stderr, L"folder_cost: %ls %ls (exit code %lu)\n", contender.name,
                      run.started ? L"failed" : L"did not start", run.exit_code);
        return false;
    }
    if (kept) {
        contender.times.push_back(run.milliseconds);
    }
    return true;
}

// Times the check's report on `folder`, made ready, against `floor`, and
// prints the line `what` with `goal`.
bool compare_in(const std::wstring& folder, Contender floor, const std::wstring& output, int rounds,
                const char* what, double goal, unsigned long check_exit_code = 0) {
    const bench::ProgramRunner runner(output);
    if (!runner.ready()) {
        std::fwprintf(stderr, L"folder_cost: cannot write %ls\n", output.c_str());
        return false;
    }
    Contender check{L"the check", quoted(folder + L"\\" + bench::kCheckName), check_exit_code, {}};
    Contender* contenders[] = {&check, &floor};
    if (!bench::take_turns(contenders, rounds, [&](Contender& contender, bool kept) {
            return run_once(runner, folder, contender, kept);
        })) {
        return false;
    }
    bench::print_comparison(what, "ms", check.times, floor.times, goal);
    return true;
}

// The programs and files that every case names.
struct Programs {
    std::wstring folder;  // where the cases' folders are made, side by side
    std::wstring game;
    std::wstring check;
    std::wstring read_folder;
    std::wstring bare_exe;
    std::wstring output;
};

Contender plain_read(const Programs& programs, const std::wstring& folder) {
    return {L"the plain read", quoted(programs.read_folder) + L" " + quoted(folder), 0, {}};
}

// Times the check in the folder that `make` made, against the plain read,
// and removes the folder afterwards when `remove` says so.
template <typename Make>
bool compare_made(const Programs& programs, const std::wstring& folder, Make&& make, int rounds,
                  const char* what, bool remove) {
    const std::wstring problem = make(folder);
    const bool compared = problem.empty() && compare_in(folder, plain_read(programs, folder), programs.output,
                                                        rounds, what, kFolderGoal);
    if (!problem.empty()) {
        std::fwprintf(stderr, L"folder_cost: %ls\n", problem.c_str());
    }
    if (remove) {
        bench::remove_folder(folder);
    }
    return compared;
}

// The check where there is no game: it lists its folder and the three
// above it, finds no program and says where to put it, and exits 1.
bool compare_empty_folder(const Programs& programs) {
    const std::wstring top = programs.folder + L"_empty";
    const std::wstring folder = top + L"\\one\\two\\three";
    const std::wstring problem = bench::write_empty_folder(top, folder, programs.check);
    if (!problem.empty()) {
        std::fwprintf(stderr, L"folder_cost: %ls\n", problem.c_str());
        return false;
    }
    const bool compared =
        compare_in(folder, {L"a bare program", quoted(programs.bare_exe), 0, {}}, programs.output, kRounds,
                   "empty folder: check vs bare exe", kEmptyFolderGoal, 1);
    bench::remove_folder(top);
    return compared;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 7) {
        std::fwprintf(stderr,
                      L"usage: folder_cost <folder> <game program> <vasperine-check.exe> <read_folder.exe> "
                      L"<bare_exe.exe> <output file>\n");
        return 2;
    }
    const Programs programs{bench::full_path(argv[1]), bench::full_path(argv[2]), bench::full_path(argv[3]),
                            bench::full_path(argv[4]), bench::full_path(argv[5]), bench::full_path(argv[6])};
    const std::wstring& game = programs.game;
    const std::wstring& check = programs.check;
    constexpr std::uint64_t kMiB = std::uint64_t{1024} * 1024;
    constexpr std::uint64_t kGiB = 1024 * kMiB;
    const auto huge_dll = [&](std::uint64_t size) {
        return [&game, &check, size](const std::wstring& folder) {
            return bench::write_huge_dll_folder(folder, size, game, check);
        };
    };
    const std::wstring& base = programs.folder;
    const bool compared =
        compare_made(
            programs, base,
            [&](const std::wstring& folder) { return bench::write_game_folder(folder, game, check); },
            kRounds, "folder report: check vs plain read", false) &&
        compare_made(
            programs, base + L"_large",
            [&](const std::wstring& folder) {
                return bench::write_large_dlls_folder(folder, 50, 40 * kMiB, game, check);
            },
            kLargeRounds, "50 DLLs of 40 MiB: check vs read", true) &&
        compare_made(
            programs, base + L"_flat",
            [&](const std::wstring& folder) {
                return bench::write_flat_folder(folder, 10000, 50, game, check);
            },
            kRounds, "10k flat, 50 DLLs: check vs read", true) &&
        compare_made(
            programs, base + L"_tree",
            [&](const std::wstring& folder) { return bench::write_tree_folder(folder, 50000, game, check); },
            kRounds, "50k tree 4 deep: check vs read", true) &&
        compare_made(programs, base + L"_1gib", huge_dll(kGiB), kLargeRounds, "one 1 GiB DLL: check vs read",
                     true) &&
        compare_made(programs, base + L"_3gib", huge_dll(3 * kGiB), kLargeRounds,
                     "one 3 GiB DLL: check vs read", true) &&
        compare_empty_folder(programs);
    return compared ? 0 : 1;
}
