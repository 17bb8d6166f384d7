#pragma once

// The answer a player acts on, for one folder checked, decided from the
// same facts as the blocks below it: whether the game works now (when it
// runs), or whether it is ready to, and if not, the things to do in the
// order a player does them. Facts only; the words layer tells them.

#include <cstdint>
#include <string>
#include <vector>

#include "check/folder/folder_report.h"
#include "check/folder/program_check.h"
#include "check/running/running_block.h"

namespace check {

enum class AnswerKind : std::uint8_t { works, not_working, ready, not_ready, cannot_tell, no_game };

enum class NotWorkingBecause : std::uint8_t {
    not_loaded,
    not_patched,
    will_fail,  // it loaded `subject`, set native only, which fails at the game's first call into it
};

enum class CannotTellBecause : std::uint8_t {
    held_loader,           // `subject`, a DLL that may be a loader or a loader's settings file, is held
    loaded_while_running,  // the game program of `reaches` names its loader but does not import it
    as_administrator,      // the running game runs as administrator
    process_unreadable,    // the running game allows no reading
    process_not_started,   // the running game has not started yet
    nothing_checked,       // no file named could be checked
    no_programs,           // there was no program to check
    unknown_loader,        // `subject`, a loader the game reaches, is of a kind the check does not know
    loads_later,  // the running game's loader `subject` loads .asi files a few seconds after the start
};

// One thing to do. The kinds stand in the order a player does them: the
// loader, the copies, the loader's settings, Wine, then the game.
enum class StepKind : std::uint8_t {
    get_loader,             // for `program`
    add_companion,          // the game's own `loader`, renamed `copy`, beside the loader
    replace_64bit_loader,   // `loader`, which `program` imports
    replace_late_loader,    // `loader`, which loads only as a program starts and `program` loads later
    copy_plugin,            // into `place`
    move_copy,              // `copy` into `place`
    rename_copy,            // `copy`
    download_again,         // and copy into `place`
    set_setting,            // `setting` of a loader, to 1
    unexclude_copy,         // `copy`, from the [excludes] of the settings file `setting.file`
    set_wine_override,      // `stems` native then builtin
    start_from_own_folder,  // `place`, the game's folder
    restart_game,
    ask_for_help,
};

struct Step {
    StepKind kind;
    std::wstring program;
    std::wstring loader;
    std::wstring copy;   // relative to the folder
    std::wstring place;  // a full folder path, ending in a backslash
    SettingTold setting;
    std::vector<std::wstring> stems;  // loaders' names without ".dll", in name order
};

// What keeps nothing from loading but may still be tidied.
enum class AlsoKind : std::uint8_t {
    delete_unreached,  // `copy`, which no loader loads
    delete_damaged,    // `copy`, damaged
    delete_second,     // `copy`, loaded beside `kept`
};

struct Also {
    AlsoKind kind;
    std::wstring copy;
    std::wstring kept;
};

// A program checked in the folder, as the answer names it.
struct AnsweredProgram {
    std::wstring name;  // as its block names it
    const ProgramFacts* facts;
};

// A program that is not the game, and why.
enum class OtherProgram : std::uint8_t {
    not_the_game,     // left alone
    not_known_build,  // patched, but beside a known build of the game
    not_checked,      // it could not be checked
};

struct Other {
    std::wstring name;
    OtherProgram why;
};

// A game program that reaches a loader that loads a copy.
struct GameReach {
    std::wstring program;
    std::wstring loader;
    std::wstring copy;        // relative to the folder
    bool names_only = false;  // it names the loader, and may load it while it runs, but does not import it
};

struct RunningGame {
    std::wstring program;
    std::uint32_t id;
};

struct FolderAnswer {
    AnswerKind kind = AnswerKind::no_game;
    std::vector<RunningGame> running;  // works: every one; not_working, cannot_tell: the one
    NotWorkingBecause not_working = NotWorkingBecause::not_loaded;
    CannotTellBecause cannot_tell = CannotTellBecause::nothing_checked;
    std::wstring subject;            // the held file, for held_loader; the loader that fails, for will_fail
    std::vector<GameReach> reaches;  // ready: one for each game program
    std::vector<Step> steps;         // not_ready, not_working: numbered once, in order, none twice
    std::vector<Also> also;          // ready
    // Ready: a loader it reaches looks in the folder the game is started
    // from, so the game must be started from its own.
    bool start_from_own_folder = false;
    std::vector<Other> others;
};

// The answer for the folder of `facts`, from the programs checked there,
// in the order checked, and the processes of those programs.
FolderAnswer answer_for(const FolderFacts& facts, const std::vector<AnsweredProgram>& programs,
                        const std::vector<const ProcessFacts*>& processes);

// Whether `program` is one the answer speaks of, among `programs`: its
// verdict is patched and, where any of them is a known build, it is one.
bool is_game_program(const ProgramFacts& program, const std::vector<AnsweredProgram>& programs);

}  // namespace check
