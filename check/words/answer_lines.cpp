#include "check/words/answer_lines.h"

#include "check/platform/printable.h"
#include "check/words/report_texts.h"
#include "check/words/text_format.h"

namespace check {
namespace {

std::wstring count_text(std::size_t count) {
    return count == 1 ? std::wstring(texts::kOneThing) : fill(texts::kThings, {{L"n", decimal_of(count)}});
}

std::wstring not_working_text(const FolderAnswer& answer) {
    switch (answer.not_working) {
        case NotWorkingBecause::not_patched:
            return texts::kNotWorkingNotPatched;
        case NotWorkingBecause::will_fail:
            return fill(texts::kNotWorkingWillFail, {{L"loader", printable(answer.subject)}});
        case NotWorkingBecause::not_loaded:
            break;
    }
    return texts::kNotWorkingNotLoaded;
}

std::wstring works_line(const FolderAnswer& answer) {
    std::vector<std::wstring> programs;
    for (const RunningGame& game : answer.running) {
        programs.push_back(fill(answer.running.size() == 1 ? texts::kWorksOne : texts::kWorksSeveral,
                                {{L"program", printable(game.program)}, {L"id", decimal(game.id)}}));
    }
    return fill(texts::kWorks,
                {{L"programs", joined(programs)}, {L"is", answer.running.size() == 1 ? L"is" : L"are"}});
}

// "game.exe and game_dx9.exe load dinput8.dll, which loads Vasperine.asi",
// one clause for each loader and copy that the game programs reach.
std::wstring reaches_text(const std::vector<GameReach>& reaches) {
    std::vector<std::wstring> clauses;
    std::vector<bool> told(reaches.size(), false);
    for (std::size_t i = 0; i < reaches.size(); ++i) {
        if (told[i]) {
            continue;
        }
        std::vector<std::wstring> programs;
        for (std::size_t j = i; j < reaches.size(); ++j) {
            if (!told[j] && reaches[j].loader == reaches[i].loader && reaches[j].copy == reaches[i].copy) {
                told[j] = true;
                programs.push_back(printable(reaches[j].program));
            }
        }
        clauses.push_back(fill(texts::kReadyReach,
                               {{L"programs", joined(programs)},
                                {L"load", programs.size() == 1 ? texts::kLoadsOne : texts::kLoadsSeveral},
                                {L"loader", printable(reaches[i].loader)},
                                {L"copy", printable(reaches[i].copy)}}));
    }
    return listed(clauses, L"; ");
}

std::wstring also_text(const Also& also) {
    switch (also.kind) {
        case AlsoKind::delete_damaged:
            return fill(texts::kAlsoDeleteDamaged, {{L"copy", printable(also.copy)}});
        case AlsoKind::delete_second:
            return fill(texts::kAlsoDeleteSecond,
                        {{L"copy", printable(also.copy)}, {L"kept", printable(also.kept)}});
        case AlsoKind::delete_unreached:
            break;
    }
    return fill(texts::kAlsoDelete, {{L"copy", printable(also.copy)}});
}

std::wstring cannot_tell_line(const FolderAnswer& answer) {
    std::wstring why;
    const wchar_t* what = texts::kWhatStartTheGame;
    const RunningGame game = answer.running.empty() ? RunningGame{} : answer.running.front();
    const std::initializer_list<Fill> process{{L"program", printable(game.program)},
                                              {L"id", decimal(game.id)}};
    switch (answer.cannot_tell) {
        case CannotTellBecause::held_loader:
            why = fill(texts::kWhyHeld, {{L"loader", printable(answer.subject)}});
            what = texts::kWhatHeld;
            break;
        case CannotTellBecause::loaded_while_running:
            why = fill(texts::kWhyNamesOnly, {{L"program", printable(answer.reaches.front().program)},
                                              {L"loader", printable(answer.reaches.front().loader)}});
            break;
        case CannotTellBecause::as_administrator:
            why = fill(texts::kWhyRefused, process);
            what = texts::kWhatAsAdministrator;
            break;
        case CannotTellBecause::process_unreadable:
            why = fill(texts::kWhyRefused, process);
            what = texts::kWhatGuarded;
            break;
        case CannotTellBecause::process_not_started:
            why = fill(texts::kWhyNotStarted, process);
            what = texts::kWhatNotStarted;
            break;
        case CannotTellBecause::nothing_checked:
            why = texts::kWhyNothingChecked;
            what = texts::kWhatNothingChecked;
            break;
        case CannotTellBecause::no_programs:
            why = texts::kWhyNoPrograms;
            what = texts::kWhatNoPrograms;
            break;
        case CannotTellBecause::unknown_loader:
            why = fill(texts::kWhyUnknownLoader, {{L"loader", printable(answer.subject)}});
            break;
        case CannotTellBecause::loads_later:
            why = fill(texts::kWhyLoadsLater, {{L"program", printable(game.program)},
                                               {L"id", decimal(game.id)},
                                               {L"loader", printable(answer.subject)}});
            what = texts::kWhatLoadsLater;
            break;
    }
    return fill(texts::kCannotTell, {{L"why", why}, {L"what", what}});
}

std::wstring other_line(const Other& other) {
    const wchar_t* text = other.why == OtherProgram::not_checked       ? texts::kNotChecked
                          : other.why == OtherProgram::not_known_build ? texts::kNotAKnownBuild
                                                                       : texts::kNotTheGame;
    return fill(text, {{L"program", printable(other.name)}});
}

}  // namespace

std::wstring step_text(const Step& step) {
    switch (step.kind) {
        case StepKind::get_loader:
            return fill(texts::kGetLoader, {{L"program", printable(step.program)}});
        case StepKind::replace_64bit_loader:
            return fill(texts::kReplace64BitLoader,
                        {{L"loader", printable(step.loader)}, {L"program", printable(step.program)}});
        case StepKind::replace_late_loader:
            return fill(texts::kReplaceLateLoader,
                        {{L"loader", printable(step.loader)}, {L"program", printable(step.program)}});
        case StepKind::copy_plugin:
            return fill(texts::kCopyPlugin, {{L"place", printable(step.place)}});
        case StepKind::move_copy:
            return fill(texts::kMoveCopy,
                        {{L"copy", printable(step.copy)}, {L"place", printable(step.place)}});
        case StepKind::rename_copy:
            return fill(texts::kRenameCopy, {{L"copy", printable(step.copy)}});
        case StepKind::download_again:
            return fill(texts::kDownloadAgain, {{L"place", printable(step.place)}});
        case StepKind::set_setting:
            return fill(texts::kSetSetting,
                        {{L"file", printable(step.setting.file)}, {L"key", printable(step.setting.key)}});
        case StepKind::unexclude_copy:
            return fill(texts::kUnexclude,
                        {{L"file", printable(step.setting.file)}, {L"copy", printable(step.copy)}});
        case StepKind::add_companion:
            return fill(texts::kAddCompanion,
                        {{L"loader", printable(step.loader)}, {L"companion", printable(step.copy)}});
        case StepKind::set_wine_override:
            return fill(texts::kSetLaunchOptions, {{L"stems", printable(listed(step.stems, L","))}});
        case StepKind::start_from_own_folder:
            return fill(texts::kStartFromOwnFolder, {{L"folder", printable(step.place)}});
        case StepKind::restart_game:
            return texts::kRestartGame;
        case StepKind::ask_for_help:
            break;
    }
    return texts::kAskForHelp;
}

std::vector<std::wstring> answer_lines(const std::wstring& folder, const FolderAnswer& answer) {
    std::vector<std::wstring> lines{
        fill(texts::kHeading, {{L"version", texts::kVersionNumber}, {L"folder", printable(folder)}})};
    switch (answer.kind) {
        case AnswerKind::works:
            lines.push_back(works_line(answer));
            break;
        case AnswerKind::not_working: {
            const RunningGame& game = answer.running.front();
            lines.push_back(fill(texts::kNotWorking, {{L"program", printable(game.program)},
                                                      {L"id", decimal(game.id)},
                                                      {L"what", not_working_text(answer)},
                                                      {L"count", count_text(answer.steps.size())}}));
            break;
        }
        case AnswerKind::ready:
            lines.push_back(fill(answer.start_from_own_folder ? texts::kReadyFromOwnFolder : texts::kReady,
                                 {{L"reaches", reaches_text(answer.reaches)}}));
            for (const Also& also : answer.also) {
                lines.push_back(fill(texts::kAlso, {{L"also", also_text(also)}}));
            }
            break;
        case AnswerKind::not_ready:
            lines.push_back(fill(texts::kNotReady, {{L"count", count_text(answer.steps.size())}}));
            break;
        case AnswerKind::cannot_tell:
            lines.push_back(cannot_tell_line(answer));
            break;
        case AnswerKind::no_game:
            lines.emplace_back(texts::kNoGame);
            break;
    }
    for (std::size_t i = 0; i < answer.steps.size(); ++i) {
        lines.push_back(
            fill(texts::kStep, {{L"n", decimal_of(i + 1)}, {L"step", step_text(answer.steps[i])}}));
    }
    for (const Other& other : answer.others) {
        lines.push_back(other_line(other));
    }
    return lines;
}

}  // namespace check
