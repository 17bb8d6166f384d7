#pragma once

// What the check tells of a checked program while it runs: for each of its
// processes, whether Vasperine.asi was loaded into it and from where, which
// of the folder's loaders were, and what the patch site holds now. The
// processes are opened to query and read only; nothing of them changes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check/folder/folder_report.h"
#include "check/platform/processes.h"

namespace check {

struct CheckedProgram {
    std::wstring shown;      // the program as its block shows it
    std::wstring full_path;  // as the platform resolves the path given
};

// Why a process could not be read.
enum class ProcessReading : std::uint8_t {
    whole,        // what follows was read whole
    ended,        // it ended while it was being read
    not_started,  // it lives, but its loader lists no module yet
    refused,      // it cannot be read: `refusal` tells why
};

enum class ReadRefusal : std::uint8_t {
    platform_error,    // `error` is the platform's code
    as_administrator,  // it runs as administrator and the check does not
    guarded,           // it allows no other program to read it
};

// Whether the process loaded one of the folder's 32-bit loaders.
enum class LoaderInProcess : std::uint8_t {
    loaded_here,   // the folder's own file
    another_file,  // a DLL of that name, but not the folder's file
    not_loaded,
};

struct ProcessLoader {
    std::wstring name;
    LoaderInProcess state;
};

enum class SiteInProcess : std::uint8_t { outside_image, unreadable, read };

// A patch site as the main image holds it now.
struct ProcessSite {
    std::uint32_t address;
    SiteInProcess state;
    std::uint32_t image_base;
    std::uint32_t image_end;  // its size rounded up to a page
    std::uint8_t bytes[4];
    std::size_t width;
    bool patched;  // it holds the plugin's value
};

// One running process of a checked program, as far as it could be read.
struct ProcessFacts {
    std::wstring shown;    // the program as its block shows it
    std::wstring program;  // its file's name, as FolderProgram::name
    std::wstring folder;   // its folder, full, as GameFolder::path
    std::uint32_t id;
    ProcessReading reading = ProcessReading::whole;
    ReadRefusal refusal = ReadRefusal::platform_error;
    unsigned long error = 0;
    // With the whole reading: the copies of the plugin it loaded, each
    // relative to the folder when inside it, in name order; each 32-bit
    // loader of the folder; each patch site.
    std::vector<std::wstring> plugins;
    // With none: the folder's loader it loaded that loads .asi files a few
    // seconds after the start, while it has run for less than 10 s, so
    // that the plugin may still come; empty otherwise.
    std::wstring later_loader;
    // A loader it loaded from the folder that looks for .asi files in the
    // folder the game is started from, where it was started from another,
    // and that folder as the process gives it; empty otherwise.
    std::wstring elsewhere_loader;
    std::wstring working_folder;
    std::vector<ProcessLoader> loaders;
    std::vector<ProcessSite> sites;
};

// What the running game's processes tell: each process, and each loader
// that a checked program's process loaded from its folder's own file.
struct RunningReport {
    std::vector<ProcessFacts> processes;
    std::vector<LoadedLoader> loaded;
};

// Each running process whose main image is one of `programs`, the same
// file as it was loaded, in the order of `programs`, then by process id;
// never the check's own process. Each program's folder comes from
// `folders`. Nothing is looked up when no program was checked.
RunningReport running_report(const std::vector<CheckedProgram>& programs, GameFolders& folders,
                             const ProcessPlatform& platform = system_processes());

}  // namespace check
