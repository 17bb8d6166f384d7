// vasperine-check: tells, from program files alone, which build of the game
// each is and what Vasperine.asi will do there, and then, for each of them
// that is running, what the plugin did in it. Nothing of a checked file
// runs and nothing of it or of a running game changes.
//   vasperine-check FILE...   checks each file, in the order given
//   vasperine-check           checks every *.exe beside vasperine-check.exe,
//                             or, with none there, in the nearest folder
//                             above that holds the game
//   vasperine-check --help    tells this; --version, the version
// Exits 0 when every file could be checked, whatever the verdicts, and 1
// when any could not be, there was nothing to check, an option is unknown
// or the report could not be written whole.

#include <string>
#include <string_view>
#include <vector>

#include "check/folder/folder_report.h"
#include "check/folder/own_folder.h"
#include "check/folder/program_check.h"
#include "check/platform/dll_search.h"
#include "check/platform/file_names.h"
#include "check/platform/output.h"
#include "check/platform/printable.h"
#include "check/platform/process_end.h"
#include "check/report.h"
#include "check/words/report_texts.h"
#include "check/words/text_format.h"

namespace {

// How many folders above its own the check looks for the game's, when its
// own holds no programs: an archive unpacked with its own folder ("Extract
// All"), a mod manager's scripts\<mod>\ or a folder of a mod put there.
constexpr int kFoldersAbove = 3;

// Writes each line of the report, and remembers whether any was lost.
class Output {
public:
    void line(const std::wstring& text) { written_ = check::write_line(text) && written_; }
    void lines(const std::vector<std::wstring>& texts) { written_ = check::write_lines(texts) && written_; }
    bool written() const { return written_; }

private:
    bool written_ = true;
};

std::vector<check::Target> programs_of(const std::wstring& folder) {
    std::vector<check::Target> found;
    for (const std::wstring& name : check::programs_in(folder)) {
        found.push_back({name, check::path_in(folder, name)});
    }
    return found;
}

// Whether `folder` holds a program that the plugin patches.
bool holds_game(const std::vector<check::Target>& programs) {
    for (const check::Target& program : programs) {
        if (check::check_program(program.path).patched) {
            return true;
        }
    }
    return false;
}

// What a player does when the check's own folder holds no programs and no
// folder above holds the game.
std::wstring where_to_put_it(const std::wstring& folder) {
    const std::wstring parent = check::folder_part(folder);
    if (parent != L"." && !check::programs_in(parent).empty()) {
        return check::fill(check::texts::kFolderAboveHolds, {{L"folder", check::printable(parent)}});
    }
    return check::texts::kPutItInTheGamesFolder;
}

// An option begins with '-', or with '/' and names no path ("/?", "/x",
// not "/home/player/game.exe" as a Unix shell passes one).
bool is_option(std::wstring_view argument) {
    if (argument.size() < 2) {
        return false;
    }
    return argument[0] == L'-' ||
           (argument[0] == L'/' && argument.find_first_of(L"/\\.", 1) == std::wstring_view::npos);
}

// Whether an argument that looks like an option names a file after all:
// "/?" and "-h" never do, a path such as "/home/x/game.exe" may.
bool names_a_file(const std::wstring& argument) {
    const check::ProgramFacts facts = check::check_program(argument);
    return facts.outcome.fault != check::FileFault::cannot_open;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    check::search_dlls_in_system_folder_only();
    Output out;
    const std::vector<std::wstring> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    for (const std::wstring& argument : arguments) {
        if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
            for (const wchar_t* line : check::texts::kUsage) {
                out.line(check::fill(line, {{L"version", check::texts::kVersionNumber}}));
            }
            return out.written() ? 0 : 1;
        }
        if (argument == L"--version") {
            out.line(check::fill(check::texts::kVersion, {{L"version", check::texts::kVersionNumber}}));
            return out.written() ? 0 : 1;
        }
    }
    for (const std::wstring& argument : arguments) {
        if (is_option(argument) && !names_a_file(argument)) {
            out.line(check::fill(check::texts::kUnknownOption, {{L"option", check::printable(argument)}}));
            return 1;
        }
    }

    std::vector<check::Target> targets;
    // Started without arguments, the check reports on its own folder, the
    // game's, whatever it holds, or on the game's folder above it; named
    // files bring the folders that hold them, once each.
    check::GameFolders folders;
    bool nothing_to_check = false;
    if (arguments.empty()) {
        const std::wstring own = check::own_folder();
        std::wstring folder = own;
        targets = programs_of(own);
        if (targets.empty()) {
            std::wstring above = own;
            for (int up = 0; up < kFoldersAbove && targets.empty(); ++up) {
                const std::wstring parent = check::folder_part(above);
                if (parent == L"." || check::same_name(parent, above)) {
                    break;
                }
                above = parent;
                std::vector<check::Target> there = programs_of(above);
                if (holds_game(there)) {
                    folder = above;
                    targets = std::move(there);
                }
            }
            if (targets.empty()) {
                nothing_to_check = true;
                out.line(check::fill(check::texts::kNoPrograms, {{L"folder", check::printable(own)}}));
                out.line(where_to_put_it(own));
            } else {
                out.line(check::fill(check::texts::kCheckingAbove,
                                     {{L"folder", check::printable(folder + L"\\")}}));
            }
        }
        folders.folder(folder);
    } else {
        for (const std::wstring& argument : arguments) {
            targets.push_back({argument, argument});
        }
    }

    const check::WholeReport report = check::whole_report(targets, folders);
    out.lines(report.lines);
    int status = report.all_checked && !nothing_to_check ? 0 : 1;
    if (!out.written()) {
        status = 1;
    }
    check::hold_own_console_open(check::texts::kPressEnter);
    check::end_process(status);
}
