// vasperine-check on thousands of program files mutated from the tests' own
// layouts, from a fixed seed. Whatever a file holds, the check must not
// fault, must give every file one well-formed block in the order named and
// must leave every file as it was. It runs with the test as its debugger,
// so that a fault ends a run at once and tells where. Files that fail are
// kept in the build tree beside a list of what was mutated in each, so
// that the check can be run on them again by hand.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/check/check_process.h"
#include "tests/check/mutants.h"
#include "tests/check/scratch_folder.h"
#include "tests/check/watched_process.h"

namespace {

using Lines = std::vector<std::string>;

constexpr std::uint32_t kSeed = 0x5EED0001;
constexpr std::uint32_t kMutants = 3000;
// Files named on one run's command line: names of nine characters keep it
// far below the platform's 32767 characters. A run that faults ends there,
// and the next goes on after that file.
constexpr std::uint32_t kFilesPerRun = 1000;
// How long one run may take, and the whole test: far more than the 12 s
// that the test takes, and well below CTest's limit of 300 s, so that a
// run that goes on for ever ends here and says at which file.
constexpr DWORD kRunPatienceMs = 60000;
constexpr DWORD kTestBoundMs = 150000;
// Failures shown in the test's output for each kind; the kept list has all.
constexpr std::size_t kExamplesPerKind = 3;

enum class Kind { fault, hang, unreadable_site, system_program, said_changed, malformed, changed };

const std::map<Kind, const char*> kKindNames = {
    {Kind::fault, "fault"},
    {Kind::hang, "hang (the run was still going when its time ran out)"},
    {Kind::unreadable_site, "site bytes shown as ??"},
    {Kind::system_program, "taken for a program of the system's"},
    {Kind::said_changed, "said to have changed while checked"},
    {Kind::malformed, "malformed block"},
    {Kind::changed, "file changed"},
};

struct Flaw {
    Kind kind;
    std::string line;  // the line at fault, as printed
    std::string why;
};

struct Failure {
    std::uint32_t number;
    Flaw flaw;
};

bool starts_with(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// A report's first lines, in order, as the check prints them for a file it
// could check. Section names come in printable ASCII only.
const std::regex kBuildLine(
    R"(  build: (unknown|[!-~] \d+\.\d+( [!-~])?( rev \d+\.\d+)?( alt)?( variant [!-~])?), entry key 0x[0-9A-F]{8})");
const std::regex kSiteInImage(
    R"(  patch site: 0x00748745 in the image, section [ -~]*, holds [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2})");
const std::regex kSiteOutside(R"(  patch site: 0x00748745 outside the image 0x[0-9A-F]{8}-0x[0-9A-F]{8})");
// No program of the system's has a name like the mutants', so the check
// must never say that the platform mapped one of its own instead.
const std::string kSystemProgram = "  error: this system maps a program of its own";
// Nor does any file change while the check runs.
const std::string kSaidChanged = "  error: it changed while it was being checked";
const std::string kPatched = "  verdict: patched when Vasperine.asi loads";
const std::string kLeftAlone = "  verdict: left alone";

// Judges the lines that follow one file's name line, up to the next name
// line. The last file of a run may be followed by folder blocks: a folder's
// path ending in '\', then its plugin, loader and note lines.
std::optional<Flaw> judge_block(const Lines& block, bool last_of_run) {
    std::size_t at = 0;
    const auto missing = [&](const char* what) {
        return Flaw{Kind::malformed, at < block.size() ? block[at] : "(no more lines)",
                    std::string("where the ") + what + " line belongs"};
    };
    if (!block.empty() && starts_with(block[0], kSystemProgram)) {
        return Flaw{Kind::system_program, block[0],
                    "an error about a name that no program of the system's has"};
    }
    if (!block.empty() && starts_with(block[0], kSaidChanged)) {
        return Flaw{Kind::said_changed, block[0], "an error about a change that did not happen"};
    }
    if (!block.empty() && starts_with(block[0], "  error: ")) {
        at = 1;
    } else {
        if (at >= block.size() || !std::regex_match(block[at], kBuildLine)) {
            return missing("build");
        }
        ++at;
        if (at < block.size() && starts_with(block[at], "  patch site: ") &&
            block[at].find("??", block[at].rfind(", holds ")) != std::string::npos) {
            return Flaw{Kind::unreadable_site, block[at], "site bytes the check could not read"};
        }
        const bool in_image = at < block.size() && std::regex_match(block[at], kSiteInImage);
        if (!in_image && (at >= block.size() || !std::regex_match(block[at], kSiteOutside))) {
            return missing("patch site");
        }
        ++at;
        if (at >= block.size() || (block[at] != kPatched && block[at] != kLeftAlone)) {
            return missing("verdict");
        }
        if ((block[at] == kPatched) != in_image) {
            return Flaw{Kind::malformed, block[at], "a verdict that the patch site line contradicts"};
        }
        ++at;
        for (const char* const repeated : {"  loader: ", "  loader names it imports: ", "  note: "}) {
            while (at < block.size() && starts_with(block[at], repeated)) {
                ++at;
            }
        }
    }
    while (last_of_run && at < block.size() && !starts_with(block[at], " ") && block[at].size() > 1 &&
           block[at].back() == '\\') {
        ++at;
        while (at < block.size() &&
               (starts_with(block[at], "  plugin: ") || starts_with(block[at], "  loader: ") ||
                starts_with(block[at], "  note: "))) {
            ++at;
        }
    }
    if (at < block.size()) {
        return Flaw{Kind::malformed, block[at], "a line the block has no place for"};
    }
    return std::nullopt;
}

std::string file_name(std::uint32_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "m%04u.exe", static_cast<unsigned>(number));
    return name;
}

struct Access {
    std::uint32_t code;
    const char* name;
};

// An access violation's kinds of access, as the platform numbers them.
constexpr Access kAccesses[] = {{0, "reading"}, {1, "writing"}, {8, "running"}};

std::string fault_text(const WatchedRun& run) {
    char text[96];
    std::snprintf(text, sizeof text, "exception 0x%08lX at 0x%08X", run.fault_code,
                  static_cast<unsigned>(run.fault_address));
    std::string said = text;
    for (const Access& access : kAccesses) {
        if (run.fault_code == EXCEPTION_ACCESS_VIOLATION && run.fault_access == access.code) {
            std::snprintf(text, sizeof text, " %s 0x%08X", access.name,
                          static_cast<unsigned>(run.fault_accessed_address));
            said += text;
        }
    }
    return said;
}

// Why a run ended at the file it had got to: a fault, or no end in sight.
Flaw stop_flaw(const WatchedRun& run, const std::string& last_line) {
    return run.faulted ? Flaw{Kind::fault, fault_text(run), "the check faulted on the file"}
                       : Flaw{Kind::hang, last_line, "the check was still running when its time ran out"};
}

// Judges one run's output over the files numbered [first, end), adds what
// failed, and gives the number of the file after the one the run got to:
// a run that stops at a file is started again after it.
std::uint32_t judge_run(const WatchedRun& run, std::uint32_t first, std::uint32_t end,
                        std::vector<Failure>& failures, std::vector<std::string>& run_flaws) {
    if (!run.started) {
        run_flaws.push_back(run.output);
        return end;
    }
    const Lines lines = details_lines(run.output);
    std::vector<std::size_t> name_lines;
    for (std::uint32_t number = first; number < end; ++number) {
        const auto start = name_lines.empty()
                               ? lines.begin()
                               : lines.begin() + static_cast<std::ptrdiff_t>(name_lines.back() + 1);
        const auto found = std::find(start, lines.end(), file_name(number));
        if (found == lines.end()) {
            break;
        }
        name_lines.push_back(static_cast<std::size_t>(found - lines.begin()));
    }
    const bool stopped = run.faulted || !run.ended;
    if (name_lines.empty()) {
        const std::string line = lines.empty() ? "(no output)" : lines[0];
        failures.push_back(
            {first, stopped ? stop_flaw(run, line)
                            : Flaw{Kind::malformed, line, "the run printed nothing for the file"}});
        return first + 1;
    }
    if (name_lines[0] != 0) {
        run_flaws.push_back("lines before the first name line, from " + file_name(first) + ": " + lines[0]);
    }
    const bool all_reached = name_lines.size() == end - first;
    for (std::size_t i = 0; i < name_lines.size(); ++i) {
        const bool last = i + 1 == name_lines.size();
        const Lines block(
            lines.begin() + static_cast<std::ptrdiff_t>(name_lines[i] + 1),
            last ? lines.end() : lines.begin() + static_cast<std::ptrdiff_t>(name_lines[i + 1]));
        std::optional<Flaw> flaw = judge_block(block, last && all_reached && !stopped);
        if (last && stopped) {
            flaw = stop_flaw(run,
                             block.empty() ? file_name(first + static_cast<std::uint32_t>(i)) : block.back());
        } else if (block.empty() || (last && !all_reached)) {
            // The check prints at least one line for every file, and goes
            // on to the next.
            flaw =
                Flaw{Kind::fault, flaw ? flaw->line : "(no more lines)", "the run ended in the file's block"};
        }
        if (flaw) {
            failures.push_back({first + static_cast<std::uint32_t>(i), *flaw});
        }
    }
    if (all_reached && !stopped && run.exit_code != 0 && run.exit_code != 1) {
        run_flaws.push_back("the run over " + file_name(first) + " to " + file_name(end - 1) +
                            " exited with code " + std::to_string(run.exit_code));
    }
    return first + static_cast<std::uint32_t>(name_lines.size());
}

std::uint64_t fingerprint(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;  // FNV-1a
    for (const std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 0x100000001B3ULL;
    }
    return hash ^ bytes.size();
}

// A line of the output as a failure shows it: up to its first LF, which
// the check never writes, and not beyond a screen's width or two.
std::string shown(const std::string& line) {
    return line.substr(0, std::min<std::size_t>(line.find('\n'), 160));
}

std::string described(std::uint32_t number, const mutants::Mutant& mutant, const Flaw& flaw) {
    char seed[16];
    std::snprintf(seed, sizeof seed, "0x%08X", static_cast<unsigned>(kSeed));
    std::string text = file_name(number) + " (seed " + seed + ", number " + std::to_string(number) +
                       "): " + kKindNames.at(flaw.kind) + ", " + flaw.why + ": \"" + shown(flaw.line) +
                       "\"\n" + "    from " + mutant.shape + "\n";
    for (const std::string& mutation : mutant.mutations) {
        text += "    " + mutation + "\n";
    }
    return text;
}

std::wstring in_folder(const std::wstring& folder, const std::wstring& name) {
    return folder + L"\\" + name;
}

// The build tree's folder for failing files, emptied of an earlier run's.
std::wstring emptied_kept_folder() {
    std::wstring folder = build_file("VASPERINE_KEPT_MUTANTS");
    CreateDirectoryW(folder.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                DeleteFileW(in_folder(folder, found.cFileName).c_str());
            }
        } while (FindNextFileW(search, &found) != 0);
        FindClose(search);
    }
    return folder;
}

TEST(Mutations, CheckNeitherFaultsNorMisreportsAndLeavesEveryFileAsItWas) {
    const std::wstring check = build_file("VASPERINE_CHECK");
    ASSERT_FALSE(check.empty()) << "VASPERINE_CHECK is not set";
    // The bound counts from here: the writing of the files and each run's
    // end, not the runs alone.
    const DWORD began = GetTickCount();
    const ScratchFolder folder(L"vasperine-mutations");
    const std::wstring kept = emptied_kept_folder();

    std::vector<std::uint64_t> written(kMutants);
    for (std::uint32_t number = 0; number < kMutants; ++number) {
        const std::vector<std::uint8_t> bytes = mutants::make(kSeed, number).bytes;
        folder.write(from_utf8(file_name(number)), bytes);
        written[number] = fingerprint(bytes);
    }

    std::vector<Failure> failures;
    std::vector<std::string> run_flaws;
    const std::wstring output = folder.file(L"output.txt");
    for (std::uint32_t next = 0; next < kMutants;) {
        // A run takes its patience and, to end, up to its grace more.
        const DWORD spent = GetTickCount() - began;
        if (spent + kEndingGraceMs >= kTestBoundMs) {
            ADD_FAILURE() << "the test ran out of its " << kTestBoundMs / 1000 << " s before "
                          << file_name(next);
            break;
        }
        const DWORD patience = std::min(kRunPatienceMs, kTestBoundMs - kEndingGraceMs - spent);
        const std::uint32_t end = std::min(next + kFilesPerRun, kMutants);
        std::vector<std::wstring> names;
        for (std::uint32_t number = next; number < end; ++number) {
            names.push_back(from_utf8(file_name(number)));
        }
        const WatchedRun run = run_watched(check, names, folder.path(), output, patience);
        next = judge_run(run, next, end, failures, run_flaws);
        // A run ends at the file it was on, and the next starts after it.
        if (run.started && !run.ended && patience < kRunPatienceMs) {
            ADD_FAILURE() << "the test ran out of its " << kTestBoundMs / 1000 << " s with the check on "
                          << file_name(next - 1);
            break;
        }
    }
    for (std::uint32_t number = 0; number < kMutants; ++number) {
        if (fingerprint(read_file(folder.file(from_utf8(file_name(number))))) != written[number]) {
            failures.push_back(
                {number, {Kind::changed, "(the file)", "its bytes differ from those written"}});
        }
    }

    for (const std::string& flaw : run_flaws) {
        ADD_FAILURE() << flaw;
    }
    if (failures.empty()) {
        return;
    }
    std::map<Kind, std::vector<std::string>> by_kind;
    std::string list;
    for (const Failure& failure : failures) {
        const std::wstring name = from_utf8(file_name(failure.number));
        CopyFileW(folder.file(name).c_str(), in_folder(kept, name).c_str(), FALSE);
        const std::string text =
            described(failure.number, mutants::make(kSeed, failure.number), failure.flaw);
        by_kind[failure.flaw.kind].push_back(text);
        list += text;
    }
    folder.write(L"failures.txt", std::vector<std::uint8_t>(list.begin(), list.end()));
    CopyFileW(folder.file(L"failures.txt").c_str(), in_folder(kept, L"failures.txt").c_str(), FALSE);

    std::string summary = std::to_string(failures.size()) + " of " + std::to_string(kMutants) +
                          " mutated files failed; they are kept in " + utf8(kept) +
                          ", with failures.txt telling what was mutated in each:\n";
    for (const auto& [kind, texts] : by_kind) {
        summary += "  " + std::to_string(texts.size()) + " " + kKindNames.at(kind) + "\n";
    }
    for (const auto& [kind, texts] : by_kind) {
        for (std::size_t i = 0; i < std::min(texts.size(), kExamplesPerKind); ++i) {
            summary += texts[i];
        }
    }
    ADD_FAILURE() << summary;
}

}  // namespace
