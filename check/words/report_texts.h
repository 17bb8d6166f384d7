#pragma once

// Every text the check prints, in one place: the answer a player acts on,
// then the blocks of details for support. A text holds marks in braces,
// "{name}", that the words layer fills in from the facts (see fill() in
// text_format.h); what lies between them is printed as it stands here.

#include "plugin/vasperine_version.h"

namespace check::texts {

// The check's version, the project's.
inline constexpr const wchar_t* kVersionNumber = L"" VASPERINE_VERSION_TEXT;

// The answer, first in the report.
inline constexpr const wchar_t* kHeading = L"vasperine-check {version} in {folder}";
inline constexpr const wchar_t* kWorks = L"WORKS: {programs} loaded Vasperine.asi and {is} patched.";
inline constexpr const wchar_t* kWorksOne = L"{program}, running as process {id},";
inline constexpr const wchar_t* kWorksSeveral = L"{program} (process {id})";
inline constexpr const wchar_t* kNotWorking =
    L"NOT WORKING: {program}, running as process {id}, {what}. {count}:";
inline constexpr const wchar_t* kNotWorkingNotLoaded = L"did not load Vasperine.asi";
inline constexpr const wchar_t* kNotWorkingNotPatched = L"loaded Vasperine.asi but is not patched";
inline constexpr const wchar_t* kNotWorkingWillFail =
    L"loaded Vasperine.asi, but under Wine its {loader} is set native only, so the game fails at its first "
    L"call "
    L"into it";
inline constexpr const wchar_t* kReady = L"READY: {reaches}. Start the game.";
// Where the loader that loads it looks in the folder the game is started from.
inline constexpr const wchar_t* kReadyFromOwnFolder =
    L"READY: {reaches}. Start the game from its own folder.";
inline constexpr const wchar_t* kReadyReach = L"{programs} {load} {loader}, which loads {copy}";
inline constexpr const wchar_t* kLoadsOne = L"loads";
inline constexpr const wchar_t* kLoadsSeveral = L"load";
inline constexpr const wchar_t* kNotReady = L"NOT READY: {count}:";
inline constexpr const wchar_t* kCannotTell = L"CANNOT TELL: {why}. {what}";
inline constexpr const wchar_t* kNoGame =
    L"NO GAME: none of these programs is one that Vasperine.asi patches.";
inline constexpr const wchar_t* kOneThing = L"1 thing to do";
inline constexpr const wchar_t* kThings = L"{n} things to do";
inline constexpr const wchar_t* kStep = L"  {n}. {step}";
inline constexpr const wchar_t* kAlso = L"  Also: {also}";
inline constexpr const wchar_t* kNotTheGame =
    L"  {program}: not the game; Vasperine.asi changes nothing there.";
inline constexpr const wchar_t* kNotAKnownBuild =
    L"  {program}: not a known build of the game; Vasperine.asi still changes its 4 bytes there when it "
    L"loads.";
inline constexpr const wchar_t* kNotChecked = L"  {program}: cannot be checked; its error is below.";
inline constexpr const wchar_t* kDetails = L"Details (paste all of this when you ask for help):";

// Why the answer cannot be told, and the step that settles it.
inline constexpr const wchar_t* kWhyHeld = L"{loader} cannot be read now: another program holds it";
inline constexpr const wchar_t* kWhyNamesOnly =
    L"{program} does not import {loader}; it names it, so it may load it while it runs, or never";
inline constexpr const wchar_t* kWhatHeld = L"Close that program and run the check again.";
inline constexpr const wchar_t* kWhyRefused = L"{program}, running as process {id}, cannot be read";
inline constexpr const wchar_t* kWhatAsAdministrator = L"Run vasperine-check as administrator.";
inline constexpr const wchar_t* kWhatGuarded =
    L"Close the game and run the check again: it then tells from the files whether the plugin will load.";
inline constexpr const wchar_t* kWhyNotStarted = L"{program}, running as process {id}, has not started yet";
inline constexpr const wchar_t* kWhatNotStarted = L"Run the check again once the game runs.";
inline constexpr const wchar_t* kWhyNothingChecked = L"none of these files could be checked";
inline constexpr const wchar_t* kWhatNothingChecked =
    L"Name the game's program, the .exe in its folder: vasperine-check game.exe";
inline constexpr const wchar_t* kWhyNoPrograms = L"there is no program here to check";
inline constexpr const wchar_t* kWhatNoPrograms =
    L"Put vasperine-check.exe in the game's folder and run it there.";
inline constexpr const wchar_t* kWhyUnknownLoader = L"{loader} is a loader of a kind the check does not know";
inline constexpr const wchar_t* kWhyLoadsLater =
    L"{program}, running as process {id}, has not loaded Vasperine.asi yet: {loader} loads .asi files a few "
    L"seconds after the game starts";
inline constexpr const wchar_t* kWhatLoadsLater = L"Run the check again in a moment.";
inline constexpr const wchar_t* kWhatStartTheGame =
    L"Start the game and run the check again: it then tells what the game loaded.";

// The things to do, in the order a player does them: the loader, the
// copies, the loader's settings, Wine.
inline constexpr const wchar_t* kGetLoader =
    L"Get an ASI loader for 32-bit games and put it beside {program}.";
inline constexpr const wchar_t* kReplace64BitLoader =
    L"Replace {loader} with the 32-bit build of its loader: {program} cannot start with a 64-bit one.";
inline constexpr const wchar_t* kReplaceLateLoader =
    L"Get an ASI loader of another kind and put it beside {program}: {loader} loads .asi files only as a "
    L"game starts, and {program} loads it later.";
inline constexpr const wchar_t* kCopyPlugin = L"Copy Vasperine.asi into {place}.";
inline constexpr const wchar_t* kMoveCopy = L"Move {copy} into {place}.";
inline constexpr const wchar_t* kRenameCopy = L"Rename {copy} to Vasperine.asi.";
inline constexpr const wchar_t* kDownloadAgain = L"Download Vasperine.asi again and copy it into {place}.";
inline constexpr const wchar_t* kSetSetting = L"In {file} set {key}=1.";
inline constexpr const wchar_t* kUnexclude = L"In {file}, take {copy} out of [excludes].";
inline constexpr const wchar_t* kAddCompanion =
    L"Put the game's own {loader}, renamed {companion}, beside {loader}: the loader hands the game's calls "
    L"on "
    L"to it.";
inline constexpr const wchar_t* kSetLaunchOptions = L"Set the game's launch options on Steam to: {option}";
inline constexpr const wchar_t* kIfSetAlready =
    L"; if you have set this already, start the game and run the check again";
inline constexpr const wchar_t* kSetInLauncher =
    L"In the game's settings of its launcher, or in winecfg's Libraries tab for its prefix, set {stems} to "
    L"native then builtin.";
inline constexpr const wchar_t* kStartFromOwnFolder = L"Start the game from its own folder, {folder}.";
inline constexpr const wchar_t* kRestartGame =
    L"Close the game and start it again: it loads Vasperine.asi only when it starts.";
inline constexpr const wchar_t* kAskForHelp = L"Ask for help, with the details below.";
inline constexpr const wchar_t* kAlsoDelete = L"delete {copy}; no loader here loads it.";
inline constexpr const wchar_t* kAlsoDeleteDamaged = L"delete {copy}; it is damaged.";
inline constexpr const wchar_t* kAlsoDeleteSecond =
    L"delete {copy}; {kept} loads too, and one copy is enough.";

// Started where there are no programs.
inline constexpr const wchar_t* kCheckingAbove =
    L"No programs beside vasperine-check.exe; checking the game's folder above, {folder}.";
inline constexpr const wchar_t* kNoPrograms = L"No programs (*.exe) to check in {folder}.";
inline constexpr const wchar_t* kFolderAboveHolds =
    L"The folder above, {folder}, holds programs: move vasperine-check.exe and the files unpacked with it "
    L"there.";
inline constexpr const wchar_t* kPutItInTheGamesFolder =
    L"Put vasperine-check.exe in the game's folder, or name the files: vasperine-check FILE...";

// On a console of its own, which closes with the check.
inline constexpr const wchar_t* kPressEnter = L"Press Enter to close.";

// The command line.
inline constexpr const wchar_t* kVersion = L"vasperine-check {version}";
inline constexpr const wchar_t* kUnknownOption =
    L"error: unknown option {option}; vasperine-check --help shows the options";
inline constexpr const wchar_t* kUsage[] = {
    L"vasperine-check {version}: tells whether Vasperine.asi will work in a game, from its files alone.",
    L"",
    L"  vasperine-check FILE...   checks each program file, in the order given",
    L"  vasperine-check           checks every program beside vasperine-check.exe (or, with none there,",
    L"                            in the game's folder up to three folders above)",
    L"  vasperine-check --help    shows this; --version shows the version",
    L"",
    L"Its first lines give the answer:",
    L"  READY        the game will load Vasperine.asi: start the game",
    L"  NOT READY    the numbered things to do, in order",
    L"  WORKS        the running game loaded Vasperine.asi and is patched",
    L"  NOT WORKING  the running game is not patched: the numbered things to do",
    L"  CANNOT TELL  the files cannot settle it: the step that does",
    L"  NO GAME      no program here is one that Vasperine.asi patches",
    L"",
    L"The details below them are for support. Vasperine-readme.txt, beside this program, says more.",
};

// A program's block.
inline constexpr const wchar_t* kField = L"  {name}: {value}";
inline constexpr const wchar_t* kBuildField = L"build";
inline constexpr const wchar_t* kSiteField = L"patch site";
inline constexpr const wchar_t* kVerdictField = L"verdict";
inline constexpr const wchar_t* kErrorField = L"error";
inline constexpr const wchar_t* kNoteField = L"note";
inline constexpr const wchar_t* kUnknownBuild = L"unknown";
inline constexpr const wchar_t* kEntryKey = L"{build}, entry key {key}";
inline constexpr const wchar_t* kSiteOutside = L"{site} outside the image {base}-{end}";
inline constexpr const wchar_t* kSiteInImage = L"{site} in the image, section {section}, holds {bytes}";
inline constexpr const wchar_t* kNoSection = L"none";
inline constexpr const wchar_t* kVerdictPatched = L"patched when Vasperine.asi loads";
inline constexpr const wchar_t* kVerdictLeftAlone = L"left alone";
inline constexpr const wchar_t* kAslrNote =
    L"it allows ASLR, so it may load away from {base} and be left alone";
inline constexpr const wchar_t* kCannotOpen = L"cannot be opened: {message}";
inline constexpr const wchar_t* kNotAProgram = L"not a Windows program";
inline constexpr const wchar_t* kSixtyFourBitProgram = L"a 64-bit program; Vasperine.asi is for 32-bit games";
inline constexpr const wchar_t* kAnotherMachine =
    L"a program for another kind of processor; Vasperine.asi is for 32-bit x86 games";
inline constexpr const wchar_t* kPast4Gb = L"not a Windows program: its image would end past 4 GB";
inline constexpr const wchar_t* kDllNotProgram = L"a DLL, not a program";
inline constexpr const wchar_t* kFolderNotProgram = L"a folder, not a program file";
inline constexpr const wchar_t* kPathTooLong =
    L"cannot be opened: its path has 260 characters or more, too long for the system's loader; move it to a "
    L"shorter path";
inline constexpr const wchar_t* kAnotherFile =
    L"this system maps a program of its own by that name instead; check a renamed copy";
inline constexpr const wchar_t* kChanged = L"it changed while it was being checked; check it again";

// A program's loader lines.
inline constexpr const wchar_t* kLoaderLine = L"  loader: {loader}{how}";
inline constexpr const wchar_t* kImports = L", which this program imports";
inline constexpr const wchar_t* kNames = L", which this program names and may load while it runs";
inline constexpr const wchar_t* kDoesNotName =
    L", which this program does not name; it may still load through another DLL";
inline constexpr const wchar_t* kKeepsFromStarting = L"; as a 64-bit DLL it keeps this program from starting";
// After the reach of a loader that loads only as the program starts, which
// the program loads while it runs.
inline constexpr const wchar_t* kTooLate = L", too late for this loader to load .asi files";
// Each setting that the loader keeps for this program alone.
inline constexpr const wchar_t* kOwnSetting = L"; {setting}";
inline constexpr const wchar_t* kNoLoaderHere = L"  loader: none in this folder";
inline constexpr const wchar_t* kHeldLoader =
    L"  loader: {loader}, which cannot be read now: another program holds it; close it and check again";
inline constexpr const wchar_t* kImportedLoaderNames = L"  loader names it imports: {names}";
inline constexpr const wchar_t* kNone = L"none";

// The folder's block.
inline constexpr const wchar_t* kCopyLine = L"  plugin: {copy}, {state}{why}";
inline constexpr const wchar_t* kCopyVersion = L"version {major}.{minor}.{patch}";
inline constexpr const wchar_t* kCopyVersionUnknown = L"version unknown";
inline constexpr const wchar_t* kCopyDamaged = L"damaged: not a 32-bit DLL; download it again";
inline constexpr const wchar_t* kNoLoaderLooks = L"; no loader here looks {where}{remedy}";
inline constexpr const wchar_t* kBesideTheGame = L"beside the game";
inline constexpr const wchar_t* kInFolder = L"in {folder}";
inline constexpr const wchar_t* kSoDelete = L", so delete it";
inline constexpr const wchar_t* kSoMoveBeside = L", so move it beside the game";
inline constexpr const wchar_t* kSoMoveInto = L", so move it into {folder}";
inline constexpr const wchar_t* kNameLost =
    L"; its name has characters outside the system's ANSI code page, which loaders that read ANSI names "
    L"cannot load{remedy}";
inline constexpr const wchar_t* kThenRename = L": rename it Vasperine.asi";
inline constexpr const wchar_t* kExcludedBy = L"; {file} excludes {copy}";
inline constexpr const wchar_t* kSmallLetters =
    L"; {loader} loads only names with .asi in small letters{remedy}";
inline constexpr const wchar_t* kSoRename = L", so rename it Vasperine.asi";
inline constexpr const wchar_t* kFolderNameChanged =
    L"; Windows drops {end} at the end of {folder}, so no loader loads it from there{remedy}";
inline constexpr const wchar_t* kTheDot = L"the dot";
inline constexpr const wchar_t* kTheSpace = L"the space";
inline constexpr const wchar_t* kThenDelete = L": delete it";
inline constexpr const wchar_t* kThenMoveBeside = L": move it beside the game";
inline constexpr const wchar_t* kThenMoveInto = L": move it into {folder}";
inline constexpr const wchar_t* kPathLostToAnsi =
    L"; its path has 260 characters or more, too long for loaders that read ANSI paths: move the game to a "
    L"shorter path";
inline constexpr const wchar_t* kNoCopy = L"  plugin: none in this folder or the folders inside it";
inline constexpr const wchar_t* kFolderLoader =
    L"  loader: {loader}, which looks for .asi files{places}{bits}{settings}";
inline constexpr const wchar_t* kLoadsNothing =
    L"  loader: {loader}, which loads no .asi files: {setting}; set it to 1";
inline constexpr const wchar_t* kUnknownKindLoader =
    L"  loader: {loader}, a loader of a kind the check does not know; it holds .asi, so it may load "
    L"Vasperine.asi";
inline constexpr const wchar_t* kMissingCompanion =
    L"  loader: {loader}, which loads no .asi files: {companion}, the game's own DLL that it hands calls on "
    L"to, is not here";
inline constexpr const wchar_t* kSixtyFourBitLoader = L", is a 64-bit DLL that a 32-bit game cannot load";
inline constexpr const wchar_t* kHere = L"here";
// A loader that looks from the folder the game is started from: in place
// of "here", and after the subfolders it looks in there.
inline constexpr const wchar_t* kWorkingFolder = L"in the folder the game is started from";
inline constexpr const wchar_t* kThere = L" there";
// After the places of a loader that loads a few seconds after the start.
inline constexpr const wchar_t* kLoadsLater =
    L", a few seconds after the game starts, loading every file there whose name holds .asi";
inline constexpr const wchar_t* kInNoFolder = L" in no folder";
inline constexpr const wchar_t* kOneDown = L", and one folder down inside {folders}";
inline constexpr const wchar_t* kSettingSets = L"{file} sets {key}={value}";
inline constexpr const wchar_t* kHeldSettings =
    L"  loader: {loader} reads {file}, which cannot be read now: another program holds it; close it and "
    L"check "
    L"again";
inline constexpr const wchar_t* kNoLoaderInFolder = L"  loader: none: no DLL here looks for .asi files";
inline constexpr const wchar_t* kCopiesNote =
    L"  note: {count} copies of Vasperine.asi; a loader loads each of them; keep {copy} and delete the "
    L"others";
inline constexpr const wchar_t* kAnsiPathNote =
    L"  note: this folder's path has characters outside the system's ANSI code page; loaders that read ANSI "
    L"paths cannot load plugins from here";
inline constexpr const wchar_t* kWineBuiltinFirst =
    L"  note: under Wine, {name} here is used only when set native then builtin; on Steam, add "
    L"WINEDLLOVERRIDES=\"{stem}=n,b\" %command% to the game's launch options";
inline constexpr const wchar_t* kWineNativeOnly =
    L"  note: under Wine, {name} here is set native only, so the game cannot reach the system's own {name} "
    L"through it and fails; set it native then builtin: WINEDLLOVERRIDES=\"{stem}=n,b\" %command%";
inline constexpr const wchar_t* kWineDisabled =
    L"  note: under Wine, {name} here is disabled, so the game cannot start; set it native then builtin: "
    L"WINEDLLOVERRIDES=\"{stem}=n,b\" %command%";
inline constexpr const wchar_t* kForPrograms = L", for {programs}";
inline constexpr const wchar_t* kSteamDoesNotSet =
    L" (Steam's launch options for this game, AppID {app}, do not set it; options typed in the last minutes "
    L"may "
    L"not be saved yet: start the game once or restart Steam)";
inline constexpr const wchar_t* kSteamSets = L"; Steam's launch options set {stem}={modes}";
inline constexpr const wchar_t* kSteamUnreadable =
    L"  note: the check could not read this game's Steam launch options";
inline constexpr const wchar_t* kNotRunningHere =
    L"  note: {program} is not running in this Wine prefix; if it runs, it runs in another one";

// A running process's block.
inline constexpr const wchar_t* kProcessHeading = L"{program}, running as process {id}";
inline constexpr const wchar_t* kEnded = L"  error: it ended while it was being read";
inline constexpr const wchar_t* kNotStarted =
    L"  error: it has not started yet; check it again once the game runs";
inline constexpr const wchar_t* kRefusedMessage = L"  error: cannot be read: {message}";
inline constexpr const wchar_t* kRefusedAsAdministrator =
    L"  error: cannot be read: it runs as administrator; run vasperine-check as administrator too";
inline constexpr const wchar_t* kRefusedGuarded =
    L"  error: cannot be read: it allows no other program to read it";
inline constexpr const wchar_t* kPluginLoaded = L"  plugin: {copy}, loaded";
inline constexpr const wchar_t* kPluginNotLoaded = L"  plugin: not loaded";
inline constexpr const wchar_t* kPluginNotLoadedYet =
    L"  plugin: not loaded yet: {loader} loads .asi files a few seconds after the game starts; check again "
    L"in "
    L"a moment";
inline constexpr const wchar_t* kLoaderLoadedHere = L"  loader: {loader}, loaded from this folder";
inline constexpr const wchar_t* kLoaderStartedElsewhere =
    L"  loader: {loader}, loaded from this folder; it looks for .asi files in {folder}, the folder the game "
    L"was "
    L"started from: start the game from its own folder";
inline constexpr const wchar_t* kLoaderAnotherFile =
    L"  loader: {loader}, not this folder's file: the process loaded another DLL of that name";
inline constexpr const wchar_t* kLoaderNotLoaded = L"  loader: {loader}, not loaded";
inline constexpr const wchar_t* kProcessSite = L"  patch site: {site}{state}";
inline constexpr const wchar_t* kOutsideMainImage = L" outside the main image {base}-{end}: left alone";
inline constexpr const wchar_t* kSiteUnreadable = L" in the main image, cannot be read";
inline constexpr const wchar_t* kSiteHolds = L" in the main image, holds {bytes}: {patched}";
inline constexpr const wchar_t* kPatched = L"patched";
inline constexpr const wchar_t* kNotPatched = L"not patched";

}  // namespace check::texts
