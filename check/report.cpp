/*
 * Builds the whole report for a list of targets in passes, each feeding the next. Every target is
 * checked first, then the running processes are read, and what they loaded goes into the facts of
 * each folder. The lines follow in a fixed order: one answer per folder, then the details of
 * programs, folders and the running game. Paths are matched with same_name throughout, so
 * programs, processes and folder facts meet by folder rather than by index.
 */
#include "check/report.h"

#include <algorithm>

#include "check/answer/answer.h"
#include "check/folder/folder_report.h"
#include "check/folder/program_check.h"
#include "check/platform/file_names.h"
#include "check/platform/printable.h"
#include "check/running/running_block.h"
#include "check/words/answer_lines.h"
#include "check/words/folder_lines.h"
#include "check/words/program_lines.h"
#include "check/words/report_texts.h"
#include "check/words/running_lines.h"

namespace check {
namespace {

// The target pointer refers into the caller's vector, so a Checked must not outlive the call that
// made it.
struct Checked {
    const Target* target;
    ProgramFacts facts;
    std::wstring folder;  // full, as GameFolder::path
};

void append(std::vector<std::wstring>& lines, const std::vector<std::wstring>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
}

}  // namespace

WholeReport whole_report(const std::vector<Target>& targets, GameFolders& folders) {
    // The flag starts true and only a failed target clears it, so an empty target list leaves it
    // true.
    WholeReport report{{}, true};
    std::vector<Checked> checked;
    checked.reserve(targets.size());
    std::vector<CheckedProgram> running_programs;
    for (const Target& target : targets) {
        Checked& one = checked.emplace_back();
        one.target = &target;
        one.facts = check_program(target.path, &folders);
        if (one.facts.checked()) {
            one.folder = folder_part(one.facts.full_path);
            running_programs.push_back({target.shown, one.facts.full_path});
        } else {
            report.all_checked = false;
            // The folder is worked out from the target's own path here, so that a file that failed
            // its check still gets an answer under its folder.
            one.folder = folder_part(full_path_of(target.path));
        }
    }
    // The running game is read before the folders' facts, since what it
    // loaded outweighs what the check reads of Wine's settings.
    const RunningReport running = running_report(running_programs, folders);

    // The folders in the order of their blocks, then those of files that
    // could not be checked and have no block.
    std::vector<std::wstring> answered;
    for (const GameFolder& folder : folders.all()) {
        answered.push_back(folder.path);
    }
    // Two failed files in one folder add it once, and a failed file beside a checked one adds
    // nothing when that folder is already listed.
    for (const Checked& one : checked) {
        if (std::none_of(answered.begin(), answered.end(),
                         [&one](const std::wstring& path) { return same_name(path, one.folder); })) {
            answered.push_back(one.folder);
        }
    }
    std::vector<FolderFacts> folder_facts_list;
    for (const GameFolder& folder : folders.all()) {
        folder_facts_list.push_back(folder_facts(folder, this_platform(), running.loaded));
    }
    for (const std::wstring& path : answered) {
        std::vector<AnsweredProgram> programs;
        for (const Checked& one : checked) {
            if (same_name(one.folder, path)) {
                // Points into `checked`, which no longer grows at this stage; adding to it later
                // could leave these pointers dangling.
                programs.push_back({one.target->shown, &one.facts});
            }
        }
        std::vector<const ProcessFacts*> processes;
        for (const ProcessFacts& process : running.processes) {
            if (same_name(process.folder, path)) {
                processes.push_back(&process);
            }
        }
        const auto facts =
            std::find_if(folder_facts_list.begin(), folder_facts_list.end(),
                         [&path](const FolderFacts& each) { return same_name(each.folder->path, path); });
        FolderFacts no_block{nullptr, {{}, 0, {}}, true, false, {}, 0};
        GameFolder unread;
        unread.path = path;
        if (facts == folder_facts_list.end()) {
            no_block.folder = &unread;
        }
        append(report.lines,
               answer_lines(path + L'\\', answer_for(facts == folder_facts_list.end() ? no_block : *facts,
                                                     programs, processes)));
    }

    report.lines.emplace_back();
    report.lines.emplace_back(texts::kDetails);
    for (const Checked& one : checked) {
        report.lines.push_back(printable(one.target->shown));
        // Stays null for a program that was not checked, so program_lines has to accept a null
        // folder.
        const GameFolder* folder = nullptr;
        if (one.facts.checked()) {
            folder = &folders.folder(one.folder);
        }
        append(report.lines, program_lines(one.facts, folder));
    }
    for (const FolderFacts& facts : folder_facts_list) {
        append(report.lines, folder_lines(facts));
    }
    // The running game's blocks come last: they tell what happened.
    append(report.lines, running_lines(running));
    return report;
}

}  // namespace check
