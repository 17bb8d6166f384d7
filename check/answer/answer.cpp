#include "check/answer/answer.h"

#include <algorithm>
#include <optional>

#include "check/platform/ansi_path.h"
#include "check/platform/file_names.h"

namespace check {
namespace {

bool listed_name(const std::vector<std::wstring>& names, const std::wstring& name) {
    return std::any_of(names.begin(), names.end(),
                       [&name](const std::wstring& each) { return same_name(each, name); });
}

std::wstring program_name(const AnsweredProgram& program) {
    return std::wstring(name_part(program.facts->full_path));
}

bool builds_ansi_paths(const Loader& loader) {
    return loader.reads_ansi_names && loader.builds_ansi_paths;
}

// Whether `loader` itself loads `copy`: it reaches the copy by its path,
// and the copy is whole and its name one the loader can spell.
bool loads_copy(const Loader& loader, const ToldCopy& copy, unsigned code_page) {
    const FoundCopy& found = copy.found;
    return reaches_copy(loader.places, builds_ansi_paths(loader), found) &&
           found.check.condition != CopyCondition::damaged &&
           !(loader.reads_ansi_names && !fits_code_page(found.name, code_page));
}

bool is_working(const Loader& loader) {
    return !loader.sixty_four_bit && loader.places.loads;
}

std::wstring place_of(const GameFolder& folder, const Loader* loader) {
    std::wstring place = folder.path + L'\\';
    if (loader != nullptr && !loader->places.beside && !loader->places.subfolders.empty()) {
        place += loader->places.subfolders.front();
    }
    return place;
}

// The step that brings a copy to where `loader` looks (or, without one,
// beside the game, where every loader looks), from the copies the folder
// holds; none when one lies there, whole and spelt as the loader reads.
std::optional<Step> copy_step(const FolderFacts& facts, const Loader* loader) {
    const GameFolder& folder = *facts.folder;
    const std::wstring place = place_of(folder, loader);
    LoaderPlaces places;
    if (loader != nullptr) {
        places = loader->places;
        // A loader that its settings stop looks here once they let it.
        places.loads = true;
    }
    const ToldCopy* misplaced = nullptr;
    const ToldCopy* misnamed = nullptr;
    for (const ToldCopy& copy : facts.copies.copies) {
        const FoundCopy& found = copy.found;
        if (found.check.condition == CopyCondition::damaged) {
            continue;
        }
        const bool there = loader == nullptr ? found.folder.empty()
                                             : reaches_copy(places, builds_ansi_paths(*loader), found);
        const bool spelt =
            loader == nullptr ? copy.hindrance != CopyHindrance::name_outside_code_page
                              : !loader->reads_ansi_names || fits_code_page(found.name, facts.ansi_code_page);
        if (there && spelt) {
            return std::nullopt;
        }
        if (there && misnamed == nullptr) {
            misnamed = &copy;
        } else if (!there && misplaced == nullptr) {
            misplaced = &copy;
        }
    }
    if (misnamed != nullptr) {
        return Step{StepKind::rename_copy, {}, {}, misnamed->found.folder + misnamed->found.name, {}, {}, {}};
    }
    if (misplaced != nullptr) {
        return Step{
            StepKind::move_copy, {}, {}, misplaced->found.folder + misplaced->found.name, place, {}, {}};
    }
    if (!facts.copies.copies.empty()) {
        return Step{StepKind::download_again, {}, {}, {}, place, {}, {}};
    }
    return Step{StepKind::copy_plugin, {}, {}, {}, place, {}, {}};
}

void add_if(std::vector<Step>& steps, std::optional<Step> step) {
    if (step) {
        steps.push_back(std::move(*step));
    }
}

bool same_step(const Step& a, const Step& b) {
    return a.kind == b.kind && same_name(a.copy, b.copy) && same_name(a.place, b.place) &&
           same_name(a.loader, b.loader) && same_name(a.setting.file, b.setting.file) &&
           same_name(a.setting.key, b.setting.key) &&
           (a.kind != StepKind::get_loader || same_name(a.program, b.program));
}

// Adds `step` unless it is there already; the Wine steps of every loader
// become one, as one launch option holds them all.
void add_step(std::vector<Step>& steps, Step step) {
    if (step.kind == StepKind::set_wine_override) {
        for (Step& known : steps) {
            if (known.kind == StepKind::set_wine_override) {
                for (const std::wstring& stem : step.stems) {
                    if (!listed_name(known.stems, stem)) {
                        known.stems.push_back(stem);
                    }
                }
                std::sort(known.stems.begin(), known.stems.end(),
                          [](const std::wstring& a, const std::wstring& b) { return name_before(a, b); });
                return;
            }
        }
    }
    // Two programs without a loader need one loader, beside both.
    if (step.kind == StepKind::get_loader) {
        for (Step& known : steps) {
            if (known.kind == StepKind::get_loader) {
                known.program += L" and " + step.program;
                return;
            }
        }
    }
    if (std::none_of(steps.begin(), steps.end(),
                     [&step](const Step& known) { return same_step(known, step); })) {
        steps.push_back(std::move(step));
    }
}

// What a game program needs from the folder to load the plugin: its steps,
// or, when it needs none, the loader and copy that it reaches.
void judge_program(const FolderFacts& facts, const std::wstring& program, const ProgramFacts& checked,
                   std::vector<Step>& steps, std::vector<GameReach>& reaches, bool& held) {
    const GameFolder& folder = *facts.folder;
    std::vector<std::size_t> reached;
    for (std::size_t i = 0; i < folder.loaders.size() && i < checked.reach.size(); ++i) {
        if (checked.reach[i] != LoaderReach::does_not_name) {
            reached.push_back(i);
        }
    }
    std::vector<Step> own;
    const Loader* working = nullptr;
    const Loader* stopped = nullptr;
    for (const std::size_t i : reached) {
        const Loader& loader = folder.loaders[i];
        if (loader.sixty_four_bit && checked.reach[i] == LoaderReach::imports) {
            own.push_back({StepKind::replace_64bit_loader, program, loader.name, {}, {}, {}, {}});
        } else if (is_working(loader) && working == nullptr) {
            working = &loader;
        } else if (!loader.sixty_four_bit && !loader.places.loads && stopped == nullptr) {
            stopped = &loader;
        }
    }
    // Of the working loaders it reaches, the first that loads a copy.
    bool loaded = false;
    for (std::size_t r = 0; r < reached.size() && !loaded; ++r) {
        const Loader& loader = folder.loaders[reached[r]];
        for (std::size_t c = 0; c < facts.copies.copies.size() && is_working(loader) && !loaded; ++c) {
            const ToldCopy& copy = facts.copies.copies[c];
            if (loads_copy(loader, copy, facts.ansi_code_page)) {
                loaded = true;
                if (own.empty()) {
                    reaches.push_back({program, loader.name, copy.found.folder + copy.found.name,
                                       checked.reach[reached[r]] == LoaderReach::names});
                }
            }
        }
    }
    if (!loaded && working != nullptr) {
        add_if(own, copy_step(facts, working));
    } else if (!loaded && stopped != nullptr) {
        add_if(own, copy_step(facts, stopped));
        Step setting{StepKind::set_setting, {}, stopped->name, {}, {}, {}, {}};
        if (!stopped->places.settings.empty()) {
            setting.setting = stopped->places.settings.front();
        }
        own.push_back(std::move(setting));
    } else if (!loaded && !folder.held_loaders.empty()) {
        // A DLL that another program holds may be the loader it needs.
        held = true;
        return;
    } else if (!loaded && own.empty()) {
        own.push_back({StepKind::get_loader, program, {}, {}, {}, {}, {}});
        add_if(own, copy_step(facts, nullptr));
    }
    for (const WineNoteFacts& note : facts.wine_notes) {
        if (std::find(reached.begin(), reached.end(), note.loader) != reached.end() &&
            listed_name(note.programs, program)) {
            const std::wstring& name = folder.loaders[note.loader].name;
            own.push_back({StepKind::set_wine_override, {}, name, {}, {}, {}, {without_extension(name)}});
        }
    }
    for (Step& step : own) {
        add_step(steps, std::move(step));
    }
}

// What may be tidied beside the copies that load.
std::vector<Also> tidying(const FolderFacts& facts, const std::vector<GameReach>& reaches) {
    std::vector<Also> also;
    const std::wstring kept = reaches.empty() ? std::wstring() : reaches.front().copy;
    for (const ToldCopy& copy : facts.copies.copies) {
        const std::wstring path = copy.found.folder + copy.found.name;
        if (same_name(path, kept)) {
            continue;
        }
        if (copy.found.check.condition == CopyCondition::damaged) {
            also.push_back({AlsoKind::delete_damaged, path, {}});
        } else if (copy.loads) {
            also.push_back({AlsoKind::delete_second, path, kept});
        } else {
            also.push_back({AlsoKind::delete_unreached, path, {}});
        }
    }
    return also;
}

// A loader that the process loaded from the folder and that Wine's
// settings give it native only: it cannot hand the game's calls on, and
// the game fails at its first call into it. Empty when there is none.
std::wstring failing_loader(const FolderFacts& facts, const ProcessFacts& process) {
    for (const WineNoteFacts& note : facts.wine_notes) {
        if (note.order != WineLoadOrder::native_only || !listed_name(note.programs, process.program)) {
            continue;
        }
        const std::wstring& name = facts.folder->loaders[note.loader].name;
        for (const ProcessLoader& loader : process.loaders) {
            if (loader.state == LoaderInProcess::loaded_here && same_name(loader.name, name)) {
                return name;
            }
        }
    }
    return {};
}

}  // namespace

bool is_game_program(const ProgramFacts& program, const std::vector<AnsweredProgram>& programs) {
    const bool any_known = std::any_of(programs.begin(), programs.end(), [](const AnsweredProgram& each) {
        return each.facts->checked() && each.facts->known_build;
    });
    return program.checked() && program.patched && (!any_known || program.known_build);
}

FolderAnswer answer_for(const FolderFacts& facts, const std::vector<AnsweredProgram>& programs,
                        const std::vector<const ProcessFacts*>& processes) {
    FolderAnswer answer;
    std::vector<const AnsweredProgram*> games;
    for (const AnsweredProgram& program : programs) {
        if (is_game_program(*program.facts, programs)) {
            games.push_back(&program);
        } else {
            answer.others.push_back({program.name, !program.facts->checked() ? OtherProgram::not_checked
                                                   : program.facts->patched  ? OtherProgram::not_known_build
                                                                             : OtherProgram::not_the_game});
        }
    }
    if (programs.empty()) {
        answer.kind = AnswerKind::cannot_tell;
        answer.cannot_tell = CannotTellBecause::no_programs;
        return answer;
    }
    if (games.empty()) {
        const bool any_checked =
            std::any_of(programs.begin(), programs.end(),
                        [](const AnsweredProgram& each) { return each.facts->checked(); });
        answer.kind = any_checked ? AnswerKind::no_game : AnswerKind::cannot_tell;
        answer.cannot_tell = CannotTellBecause::nothing_checked;
        return answer;
    }

    std::vector<Step> steps;
    std::vector<GameReach> reaches;
    bool held = false;
    for (const AnsweredProgram* game : games) {
        judge_program(facts, program_name(*game), *game->facts, steps, reaches, held);
    }
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
        const auto group = [](StepKind kind) {
            return kind <= StepKind::replace_64bit_loader ? 0
                   : kind <= StepKind::download_again     ? 1
                                                          : static_cast<int>(kind);
        };
        return group(a.kind) < group(b.kind);
    });

    // While the game runs, what it loaded decides.
    std::vector<const ProcessFacts*> running;
    for (const ProcessFacts* process : processes) {
        const bool of_game = std::any_of(games.begin(), games.end(), [process](const AnsweredProgram* game) {
            return same_name(program_name(*game), process->program);
        });
        if (of_game && process->reading != ProcessReading::ended) {
            running.push_back(process);
        }
    }
    for (const ProcessFacts* process : running) {
        if (process->reading == ProcessReading::whole) {
            continue;
        }
        answer.kind = AnswerKind::cannot_tell;
        answer.running = {{process->shown, process->id}};
        answer.cannot_tell =
            process->reading == ProcessReading::not_started     ? CannotTellBecause::process_not_started
            : process->refusal == ReadRefusal::as_administrator ? CannotTellBecause::as_administrator
                                                                : CannotTellBecause::process_unreadable;
        return answer;
    }
    if (!running.empty()) {
        for (const ProcessFacts* process : running) {
            const bool loaded = !process->plugins.empty();
            const bool patched = std::all_of(process->sites.begin(), process->sites.end(),
                                             [](const ProcessSite& site) { return site.patched; });
            const std::wstring failing = failing_loader(facts, *process);
            if (loaded && patched && !failing.empty()) {
                answer.kind = AnswerKind::not_working;
                answer.running = {{process->shown, process->id}};
                answer.not_working = NotWorkingBecause::will_fail;
                answer.subject = failing;
                for (Step& step : steps) {
                    if (step.kind == StepKind::set_wine_override) {
                        answer.steps.push_back(std::move(step));
                    }
                }
                return answer;
            }
            if (!loaded || !patched) {
                answer.kind = AnswerKind::not_working;
                answer.running = {{process->shown, process->id}};
                answer.not_working = loaded ? NotWorkingBecause::not_patched : NotWorkingBecause::not_loaded;
                answer.steps = std::move(steps);
                if (answer.steps.empty()) {
                    answer.steps.push_back(
                        {loaded ? StepKind::ask_for_help : StepKind::restart_game, {}, {}, {}, {}, {}, {}});
                }
                return answer;
            }
            answer.running.push_back({process->shown, process->id});
        }
        answer.kind = AnswerKind::works;
        return answer;
    }

    // A loader's settings file that another program holds may change
    // where it looks, or stop it.
    std::wstring held_settings;
    for (const Loader& loader : facts.folder->loaders) {
        if (held_settings.empty() && !loader.places.held_settings.empty()) {
            held_settings = loader.places.held_settings.front();
        }
    }
    // Any DLL that another program holds may be a loader a game program
    // imports, one that keeps it from starting among them: the files
    // cannot tell READY then, though the things to do stand.
    held = held || !facts.folder->held_loaders.empty();
    if ((held || !held_settings.empty()) && steps.empty()) {
        answer.kind = AnswerKind::cannot_tell;
        answer.cannot_tell = CannotTellBecause::held_loader;
        answer.subject = held ? facts.folder->held_loaders.front() : held_settings;
        return answer;
    }
    // A program that only names its loader may load it while it runs, or
    // never: what it loads then settles it.
    const auto named_only =
        std::find_if(reaches.begin(), reaches.end(), [](const GameReach& reach) { return reach.names_only; });
    if (steps.empty() && named_only != reaches.end()) {
        answer.kind = AnswerKind::cannot_tell;
        answer.cannot_tell = CannotTellBecause::loaded_while_running;
        answer.reaches = {*named_only};
        return answer;
    }
    if (steps.empty()) {
        answer.kind = AnswerKind::ready;
        answer.also = tidying(facts, reaches);
        answer.reaches = std::move(reaches);
        return answer;
    }
    answer.kind = AnswerKind::not_ready;
    answer.steps = std::move(steps);
    return answer;
}

}  // namespace check
