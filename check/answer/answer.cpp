#include "check/answer/answer.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "check/folder/kind_places.h"
#include "check/platform/ansi_path.h"
#include "check/platform/file_names.h"
#include "check/steam/launch_option_line.h"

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

// The loader placed as it is for `program`: its own folders and settings
// for it; a loader of no known kind as it is found.
LoaderPlaces places_for(const GameFolder& folder, const Loader& loader, const std::wstring& program) {
    return loader.kind == nullptr ? loader.places
                                  : program_places(folder.path, loader.places, *loader.kind, program);
}

// Whether `loader`, placed as `places`, itself loads `copy`: it reaches
// the copy by its path and loads its name, and the copy is whole and its
// name one the loader can spell.
bool loads_copy(const Loader& loader, const LoaderPlaces& places, const ToldCopy& copy, unsigned code_page) {
    const FoundCopy& found = copy.found;
    return reaches_copy(places, builds_ansi_paths(loader), found) &&
           found.check.condition != CopyCondition::damaged &&
           !(loader.reads_ansi_names && !fits_code_page(found.name, code_page));
}

// A loader that loads .asi files into the program: 32-bit, of a known
// kind, with its companion, its settings for the program letting it, and
// loaded in time.
bool is_working(const Loader& loader, const LoaderPlaces& places, bool too_late) {
    return !loader.sixty_four_bit && loader.kind != nullptr && places.loads &&
           places.missing_companion.empty() && !too_late;
}

std::wstring place_of(const GameFolder& folder, const LoaderPlaces* places) {
    std::wstring place = folder.path + L'\\';
    if (places != nullptr && !places->beside && !places->subfolders.empty()) {
        place += places->subfolders.front();
    }
    return place;
}

// The step that brings a copy to where `loader` looks (or, without one,
// beside the game, where every loader looks), from the copies the folder
// holds; none when one lies there, whole and spelt as the loader reads.
std::optional<Step> copy_step(const FolderFacts& facts, const Loader* loader, const LoaderPlaces* placed) {
    const GameFolder& folder = *facts.folder;
    const std::wstring place = place_of(folder, placed);
    LoaderPlaces places;
    if (placed != nullptr) {
        places = *placed;
        // A loader that its settings or a missing companion stop looks
        // here once they let it.
        places.loads = true;
        places.missing_companion.clear();
    }
    const ToldCopy* misplaced = nullptr;
    const ToldCopy* misnamed = nullptr;
    const ToldCopy* excluded = nullptr;
    for (const ToldCopy& copy : facts.copies.copies) {
        const FoundCopy& found = copy.found;
        if (found.check.condition == CopyCondition::damaged) {
            continue;
        }
        const bool loaded = loader == nullptr ? found.folder.empty()
                                              : reaches_copy(places, builds_ansi_paths(*loader), found);
        const bool case_only = loader != nullptr && loads_but_for_case(places, found.folder, found.name);
        const bool left_out = loader != nullptr && loads_but_for_exclusion(places, found.folder, found.name);
        const bool there = loaded || case_only || left_out;
        const bool spelt =
            loader == nullptr ? copy.hindrance != CopyHindrance::name_outside_code_page
                              : !loader->reads_ansi_names || fits_code_page(found.name, facts.ansi_code_page);
        if (loaded && spelt) {
            return std::nullopt;
        }
        if (left_out && excluded == nullptr) {
            excluded = &copy;
        } else if (there && misnamed == nullptr) {
            misnamed = &copy;
        } else if (!there && misplaced == nullptr) {
            misplaced = &copy;
        }
    }
    if (excluded != nullptr) {
        Step step{StepKind::unexclude_copy, {}, {}, excluded->found.name, {}, {}, {}};
        step.setting.file = places.excluded_by;
        return step;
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
// What keeps the game from its plugin but the answer cannot settle.
struct Unsettled {
    bool held = false;           // a DLL another program holds may be its loader
    std::wstring held_settings;  // a settings file of a loader it reaches, for it, that another program holds
    std::wstring unknown;        // a loader of no known kind that it reaches
    bool from_working = false;   // a loader that loads a copy for it looks in the working folder
};

void judge_program(const FolderFacts& facts, const std::wstring& program, const ProgramFacts& checked,
                   std::vector<Step>& steps, std::vector<GameReach>& reaches, Unsettled& unsettled) {
    const GameFolder& folder = *facts.folder;
    std::vector<std::size_t> reached;
    std::vector<LoaderPlaces> placed(folder.loaders.size());
    for (std::size_t i = 0; i < folder.loaders.size() && i < checked.reach.size(); ++i) {
        if (checked.reach[i] != LoaderReach::does_not_name) {
            reached.push_back(i);
            placed[i] = places_for(folder, folder.loaders[i], program);
            if (unsettled.held_settings.empty() && !folder.loaders[i].sixty_four_bit &&
                !placed[i].held_settings.empty()) {
                unsettled.held_settings = placed[i].held_settings.front();
            }
        }
    }
    const auto too_late = [&checked](std::size_t i) {
        return i < checked.too_late.size() && checked.too_late[i];
    };
    std::vector<Step> own;
    std::size_t working = folder.loaders.size();
    std::size_t stopped = folder.loaders.size();
    std::size_t lacking = folder.loaders.size();
    std::size_t late = folder.loaders.size();
    std::wstring unknown;
    for (const std::size_t i : reached) {
        const Loader& loader = folder.loaders[i];
        if (loader.sixty_four_bit && checked.reach[i] == LoaderReach::imports) {
            own.push_back({StepKind::replace_64bit_loader, program, loader.name, {}, {}, {}, {}});
        } else if (too_late(i) && !loader.sixty_four_bit) {
            late = late == folder.loaders.size() ? i : late;
        } else if (loader.sixty_four_bit) {
            continue;
        } else if (loader.kind == nullptr && unknown.empty()) {
            unknown = loader.name;
        } else if (is_working(loader, placed[i], false) && working == folder.loaders.size()) {
            working = i;
        } else if (!placed[i].missing_companion.empty() && lacking == folder.loaders.size()) {
            lacking = i;
        } else if (loader.kind != nullptr && !placed[i].loads && stopped == folder.loaders.size()) {
            stopped = i;
        }
    }
    // Of the working loaders it reaches, the first that loads a copy, the
    // folder's copy to keep before the others.
    std::vector<std::size_t> copy_order(facts.copies.copies.size());
    std::iota(copy_order.begin(), copy_order.end(), std::size_t{0});
    std::stable_partition(copy_order.begin(), copy_order.end(), [&facts](std::size_t c) {
        const FoundCopy& found = facts.copies.copies[c].found;
        return same_name(found.folder + found.name, facts.copies.kept);
    });
    bool loaded = false;
    for (std::size_t r = 0; r < reached.size() && !loaded; ++r) {
        const std::size_t i = reached[r];
        const Loader& loader = folder.loaders[i];
        for (std::size_t c = 0;
             c < copy_order.size() && is_working(loader, placed[i], too_late(i)) && !loaded; ++c) {
            const ToldCopy& copy = facts.copies.copies[copy_order[c]];
            if (loads_copy(loader, placed[i], copy, facts.ansi_code_page)) {
                loaded = true;
                unsettled.from_working =
                    unsettled.from_working || placed[i].base == LoaderBase::working_folder;
                if (own.empty()) {
                    reaches.push_back({program, loader.name, copy.found.folder + copy.found.name,
                                       checked.reach[reached[r]] == LoaderReach::names});
                }
            }
        }
    }
    // A loader the check does not know may be the one that loads it.
    if (!loaded && !unknown.empty()) {
        unsettled.unknown = unknown;
        return;
    }
    if (!loaded && working != folder.loaders.size()) {
        add_if(own, copy_step(facts, &folder.loaders[working], &placed[working]));
    } else if (!loaded && lacking != folder.loaders.size()) {
        const Loader& loader = folder.loaders[lacking];
        own.push_back(
            {StepKind::add_companion, {}, loader.name, placed[lacking].missing_companion, {}, {}, {}});
        add_if(own, copy_step(facts, &loader, &placed[lacking]));
    } else if (!loaded && stopped != folder.loaders.size()) {
        const Loader& loader = folder.loaders[stopped];
        add_if(own, copy_step(facts, &loader, &placed[stopped]));
        Step setting{StepKind::set_setting, {}, loader.name, {}, {}, {}, {}};
        // The program's own settings decide over the others.
        if (!placed[stopped].program_settings.empty()) {
            setting.setting = placed[stopped].program_settings.front();
        } else if (!loader.places.settings.empty()) {
            setting.setting = loader.places.settings.front();
        }
        own.push_back(std::move(setting));
    } else if (!loaded && !folder.held_loaders.empty()) {
        // A DLL that another program holds may be the loader it needs.
        unsettled.held = true;
        return;
    } else if (!loaded && own.empty() && late != folder.loaders.size()) {
        own.push_back({StepKind::replace_late_loader, program, folder.loaders[late].name, {}, {}, {}, {}});
        add_if(own, copy_step(facts, nullptr, nullptr));
    } else if (!loaded && own.empty()) {
        own.push_back({StepKind::get_loader, program, {}, {}, {}, {}, {}});
        add_if(own, copy_step(facts, nullptr, nullptr));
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
    Unsettled unsettled;
    for (const AnsweredProgram* game : games) {
        judge_program(facts, program_name(*game), *game->facts, steps, reaches, unsettled);
    }
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
        const auto group = [](StepKind kind) {
            return kind <= StepKind::replace_late_loader ? 0
                   : kind <= StepKind::download_again    ? 1
                                                         : static_cast<int>(kind);
        };
        return group(a.kind) < group(b.kind);
    });
    // One launch option sets every loader, keeping what the game's options
    // on Steam hold already.
    for (Step& step : steps) {
        if (step.kind == StepKind::set_wine_override) {
            step.steam = facts.steam.finding;
            step.launch_option = combined_launch_option(
                step.stems, facts.steam.finding == SteamFinding::found ? facts.steam.options : L"");
        }
    }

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
            if (!loaded && !process->later_loader.empty()) {
                answer.kind = AnswerKind::cannot_tell;
                answer.running = {{process->shown, process->id}};
                answer.cannot_tell = CannotTellBecause::loads_later;
                answer.subject = process->later_loader;
                return answer;
            }
            if (!loaded || !patched) {
                answer.kind = AnswerKind::not_working;
                answer.running = {{process->shown, process->id}};
                answer.not_working = loaded ? NotWorkingBecause::not_patched : NotWorkingBecause::not_loaded;
                answer.steps = std::move(steps);
                // Started from another folder, a loader of the working
                // folder loads none of the game's: one thing to do.
                if (!loaded && !process->elsewhere_loader.empty()) {
                    answer.steps = {{StepKind::start_from_own_folder,
                                     {},
                                     process->elsewhere_loader,
                                     {},
                                     facts.folder->path + L'\\',
                                     {},
                                     {}}};
                }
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
    if (held_settings.empty()) {
        held_settings = unsettled.held_settings;
    }
    // Any DLL that another program holds may be a loader a game program
    // imports, one that keeps it from starting among them: the files
    // cannot tell READY then, though the things to do stand.
    unsettled.held = unsettled.held || !facts.folder->held_loaders.empty();
    if ((unsettled.held || !held_settings.empty()) && steps.empty()) {
        answer.kind = AnswerKind::cannot_tell;
        answer.cannot_tell = CannotTellBecause::held_loader;
        answer.subject = unsettled.held ? facts.folder->held_loaders.front() : held_settings;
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
    // The check never tells "will load" on a guess.
    if (!unsettled.unknown.empty()) {
        answer.kind = AnswerKind::cannot_tell;
        answer.cannot_tell = CannotTellBecause::unknown_loader;
        answer.subject = unsettled.unknown;
        return answer;
    }
    if (steps.empty()) {
        answer.kind = AnswerKind::ready;
        answer.start_from_own_folder = unsettled.from_working;
        answer.also = tidying(facts, reaches);
        answer.reaches = std::move(reaches);
        return answer;
    }
    answer.kind = AnswerKind::not_ready;
    answer.steps = std::move(steps);
    return answer;
}

}  // namespace check
