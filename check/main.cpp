// vasperine-check: tells, from program files alone, which build of the game
// each is and what Vasperine.asi will do there, and then, for each of them
// that is running, what the plugin did in it. Nothing of a checked file
// runs and nothing of it or of a running game changes.
//   vasperine-check FILE...   checks each file, in the order given
//   vasperine-check           checks every *.exe beside vasperine-check.exe
// Exits 0 when every file could be checked, whatever the verdicts, and 1
// when any could not be, there was nothing to check or the report could
// not be written whole.

#include <string>
#include <vector>

#include "check/folder/folder_report.h"
#include "check/folder/own_folder.h"
#include "check/platform/dll_search.h"
#include "check/platform/file_names.h"
#include "check/platform/output.h"
#include "check/platform/printable.h"
#include "check/platform/process_end.h"
#include "check/program/program_file.h"
#include "check/report.h"
#include "check/running/running_block.h"

namespace {

struct Target {
    std::wstring shown;  // the file as named, or its name beside the check
    std::wstring path;
};

// Writes each line of the report, and remembers whether any was lost.
class Report {
public:
    void line(const std::wstring& text) { written_ = check::write_line(text) && written_; }
    bool written() const { return written_; }

private:
    bool written_ = true;
};

// What a player does when the check's own folder holds no programs. An
// archive unpacked with its own folder ("Extract All") puts the check one
// folder below the game's: then the folder above holds them.
std::wstring where_to_put_it(const std::wstring& folder) {
    const std::wstring parent = check::folder_part(folder);
    if (parent != L"." && !check::programs_in(parent).empty()) {
        return L"The folder above, " + check::printable(parent) +
               L", holds programs: move vasperine-check.exe and the files unpacked with it there.";
    }
    return L"Put vasperine-check.exe in the game's folder, or name the files: vasperine-check FILE...";
}

std::vector<Target> targets(int argc, wchar_t** argv, Report& out) {
    std::vector<Target> found;
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            found.push_back({argv[i], argv[i]});
        }
        return found;
    }
    const std::wstring folder = check::own_folder();
    for (const std::wstring& name : check::programs_in(folder)) {
        std::wstring path = folder;
        path += L'\\';
        path += name;
        found.push_back({name, path});
    }
    if (found.empty()) {
        out.line(L"No programs (*.exe) to check in " + check::printable(folder) + L".");
        out.line(where_to_put_it(folder));
    }
    return found;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    check::search_dlls_in_system_folder_only();
    Report out;
    const std::vector<Target> files = targets(argc, argv, out);
    int status = files.empty() ? 1 : 0;
    // Started without arguments, the check reports on its own folder, the
    // game's, whatever it holds; named files bring the folders that hold
    // them, once each, when they could be checked.
    check::GameFolders folders;
    std::vector<check::CheckedProgram> checked;
    if (argc <= 1) {
        folders.folder(check::own_folder());
    }
    for (const Target& file : files) {
        out.line(check::printable(file.shown));
        const check::ProgramReport report = check::check_program(file.path, &folders);
        for (const std::wstring& line : report.lines) {
            out.line(line);
        }
        if (!report.checked) {
            status = 1;
        } else {
            checked.push_back({file.shown, check::full_path_of(file.path)});
        }
    }
    // The running game is read before the folders' blocks are printed,
    // since what it loaded outweighs what the check reads of Wine's
    // settings; its blocks come last all the same.
    const check::RunningReport running = check::running_report(checked, folders);
    for (const check::GameFolder& folder : folders.all()) {
        for (const std::wstring& line : check::folder_block(folder, check::this_platform(), running.loaded)) {
            out.line(line);
        }
    }
    // The running game's blocks tell what happened, not whether the files
    // could be checked: what they say leaves the exit status as it is.
    for (const std::wstring& line : running.lines) {
        out.line(line);
    }
    if (!out.written()) {
        status = 1;
    }
    check::hold_own_console_open();
    check::end_process(status);
}
