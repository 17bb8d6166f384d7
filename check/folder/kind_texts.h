#pragma once

// The words that tell what a loader's kind does, in one place: parts of
// the loader and copy lines of the folder's and the programs' blocks.

namespace check::kind_texts {

// The whole rest of the line of a loader whose kind the check does not know.
inline constexpr const wchar_t* kUnknownKind =
    L", a loader of a kind the check does not know; it holds .asi, so it may load Vasperine.asi";
// Where a loader of the working folder looks: in place of "here", and after
// the subfolders of it.
inline constexpr const wchar_t* kWorkingFolder = L"in the folder the game is started from";
inline constexpr const wchar_t* kThere = L" there";
// After the places of a loader that loads a while after the start.
inline constexpr const wchar_t* kLoadsLater =
    L", a few seconds after the game starts, loading every file there whose name holds .asi";
// After "which loads no .asi files: <companion>".
inline constexpr const wchar_t* kMissingCompanion =
    L", the game's own DLL that it hands calls on to, is not here";
// After the reach of a loader that a program loads while it runs, for a
// loader that loads only as the program starts.
inline constexpr const wchar_t* kTooLate = L", too late for this loader to load .asi files";

// After a copy that a loader looking where it lies skips: "; <file>
// excludes <name>", and "; <loader> loads only names ...".
inline constexpr const wchar_t* kExcludes = L" excludes ";
inline constexpr const wchar_t* kSmallLetters =
    L" loads only names with .asi in small letters, so rename it ";

// After "  plugin: not loaded yet: <loader>", while the game has run for
// less than 10 s.
inline constexpr const wchar_t* kNotLoadedYet =
    L" loads .asi files a few seconds after the game starts; check again in a moment";

}  // namespace check::kind_texts
