#include "check/running/running_block.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "check/folder/plugin_copies.h"
#include "check/platform/error_codes.h"
#include "check/platform/file_names.h"
#include "check/platform/system_folder.h"
#include "check/platform/two_threads.h"
#include "check/program/program_file.h"
#include "check/running/build_fields.h"
#include "check/running/module_version.h"
#include "check/running/opened_process.h"
#include "hostmem/host_image.h"
#include "plugin/patches.h"

namespace check {
namespace {

constexpr std::uint32_t kPageSize = 0x1000;
constexpr std::wstring_view kLongPrefix = L"\\\\?\\";

// Why the process `id` cannot be read, live. Running the check as
// administrator helps only where the process runs so and the check does
// not; a process that may not be queried at all is taken for one, as a
// process of another user or of the system is.
void refuse(const ProcessPlatform& platform, std::uint32_t id, const ReadFault& fault, ProcessFacts& facts) {
    if (fault.ended) {
        facts.reading = ProcessReading::ended;
        return;
    }
    facts.reading = ProcessReading::refused;
    facts.error = fault.error;
    if (fault.error != kErrorAccessDenied) {
        facts.refusal = ReadRefusal::platform_error;
    } else if (platform.own_elevation() != Elevation::elevated &&
               platform.elevation(id) != Elevation::not_elevated) {
        facts.refusal = ReadRefusal::as_administrator;
    } else {
        facts.refusal = ReadRefusal::guarded;
    }
}

// A module's path as a path of the folder would be given.
std::wstring_view plain_path(std::wstring_view path) {
    return path.substr(0, kLongPrefix.size()) == kLongPrefix ? path.substr(kLongPrefix.size()) : path;
}

// `path` relative to `folder` when it lies inside it, else whole.
std::wstring shown_path(const std::wstring& module_path, const std::wstring& folder) {
    const std::wstring_view path = plain_path(module_path);
    const std::wstring prefix = folder + L'\\';
    if (path.size() > prefix.size() && same_name(path.substr(0, prefix.size()), prefix)) {
        return std::wstring(path.substr(prefix.size()));
    }
    return std::wstring(path);
}

// A loader of the folder that loads .asi files a few seconds after the
// game starts gets that long, and more: until the game has run this long,
// a plugin not loaded may still come.
constexpr std::uint64_t kLateLoaderPatienceMs = 10000;

// For a process that holds no copy: the loader that may still load one,
// when it loaded one of that kind from the folder and has not run long;
// empty for none.
std::wstring later_loader(const OpenedProcess& process, const std::vector<ModuleEntry>& modules,
                          const GameFolder& folder) {
    std::uint64_t run_ms = 0;
    if (!process.platform().run_time_ms(process.handle(), run_ms) || run_ms >= kLateLoaderPatienceMs) {
        return {};
    }
    for (const Loader& loader : folder.loaders) {
        const bool later = loader.kind != nullptr && loader.kind->loads_later && !loader.sixty_four_bit;
        const bool holds = std::any_of(modules.begin(), modules.end(), [&](const ModuleEntry& module) {
            return same_name(module.name, loader.name) &&
                   same_name(plain_path(module.path), path_in(folder.path, loader.name));
        });
        if (later && holds) {
            return loader.name;
        }
    }
    return {};
}

// What the system's own files tell, read once for all the processes: its
// folder, and the header fields of its DLL of each loader's name.
class SystemFiles {
public:
    SystemFiles() : folder_(system_folder()) {}

    // The system folder, with a trailing backslash.
    std::wstring prefix() const { return folder_ + L'\\'; }

    // The fields of the system's DLL named `name`; nullptr when it has none.
    // From any thread.
    const BuildFields* own_dll(const std::wstring& name) {
        const std::lock_guard<std::mutex> held(lock_);
        for (const Known& known : known_) {
            if (same_name(known.name, name)) {
                return known.found ? &known.fields : nullptr;
            }
        }
        Known& known = known_.emplace_back();
        known.name = name;
        known.found = file_fields(long_path_form(path_in(folder_, name)), known.fields);
        return known.found ? &known.fields : nullptr;
    }

private:
    struct Known {
        std::wstring name;
        bool found = false;
        BuildFields fields{};
    };
    std::wstring folder_;
    std::mutex lock_;
    std::deque<Known> known_;  // a deque, so that the fields given out stay where they are
};

// What the check needs of a checked program's file to tell its processes,
// read once, when a process of its name is found, from any thread: its
// identity, for an image named by another path (a short name, another
// drive), and its header fields, which the main image must have.
class CheckedFile {
public:
    explicit CheckedFile(const CheckedProgram& program) : program_(program) {}

    const CheckedProgram& program() const { return program_; }

    // False when the file cannot be opened.
    bool identity(const ProcessPlatform& platform, FileIdentity& identity) {
        std::call_once(identity_read_, [&] {
            identity_known_ = platform.file_identity(long_path_form(program_.full_path), identity_);
        });
        identity = identity_;
        return identity_known_;
    }
    // nullptr when they cannot be read.
    const BuildFields* fields() {
        std::call_once(fields_read_, [&] {
            fields_known_ = file_fields(long_path_form(program_.full_path), fields_, false);
        });
        return fields_known_ ? &fields_ : nullptr;
    }

private:
    const CheckedProgram& program_;
    std::once_flag identity_read_;
    std::once_flag fields_read_;
    bool identity_known_ = false;
    FileIdentity identity_{};
    bool fields_known_ = false;
    BuildFields fields_{};
};

// The copies of the plugin among the modules, by the folder block's rules,
// told from each module as the process holds it: one named as the plugin,
// or whose version resource names it, whatever its file name (loaders load
// "Vasperine.asi.bak", or a renamed copy). The main image and the system's
// own DLLs are none. False with `fault` when a module could not be read.
bool find_plugins(const OpenedProcess& process, const std::vector<ModuleEntry>& modules,
                  const GameFolder& folder, const SystemFiles& system_files, ProcessFacts& facts,
                  ReadFault& fault) {
    const std::wstring system = system_files.prefix();
    std::vector<const ModuleEntry*> unnamed;
    std::vector<std::wstring> loaded;
    for (std::size_t m = 1; m < modules.size(); ++m) {
        const ModuleEntry& module = modules[m];
        const std::wstring_view path = plain_path(module.path);
        if (path.size() > system.size() && same_name(path.substr(0, system.size()), system)) {
            continue;
        }
        if (same_name(module.name, kPluginName)) {
            loaded.push_back(shown_path(module.path, folder.path));
        } else {
            unnamed.push_back(&module);
        }
    }
    // Their headers are read ahead, a batch at a time, where the process
    // may be read on several threads.
    constexpr std::size_t kBatch = RemoteBlocks::kMostAhead;
    for (std::size_t first = 0; first < unnamed.size(); first += kBatch) {
        const std::size_t end = std::min(unnamed.size(), first + kBatch);
        std::vector<std::uintptr_t> bases;
        for (std::size_t m = first; m < end; ++m) {
            bases.push_back(unnamed[m]->base);
        }
        process.prefetch(bases);
        for (std::size_t m = first; m < end; ++m) {
            VersionFacts version;
            if (!module_version(process, *unnamed[m], version, fault)) {
                return false;
            }
            if (same_name(version.original_filename, kPluginName)) {
                loaded.push_back(shown_path(unnamed[m]->path, folder.path));
            }
        }
    }
    std::sort(loaded.begin(), loaded.end(),
              [](const std::wstring& a, const std::wstring& b) { return name_before(a, b); });
    if (loaded.empty()) {
        facts.later_loader = later_loader(process, modules, folder);
    }
    facts.plugins = std::move(loaded);
    return true;
}

// Where a loader that looks in the folder the game is started from was
// loaded, whether the game was started from another folder: it then
// loads nothing of the game's. A folder that cannot be read tells nothing.
void note_started_elsewhere(const OpenedProcess& process, const GameFolder& folder, const Loader& loader,
                            ProcessFacts& facts) {
    std::wstring working;
    if (!process.working_folder(working)) {
        return;
    }
    std::wstring plain(plain_path(working));
    while (plain.size() > 3 && plain.back() == L'\\') {
        plain.pop_back();
    }
    if (!same_name(plain, folder.path)) {
        facts.elsewhere_loader = loader.name;
        facts.working_folder = plain + L'\\';
    }
}

// What became of each 32-bit loader of the folder, in its order. A module of the
// loader's name is the folder's file when its path is that file's and it
// is not the platform's own DLL of that name: Wine, running its own DLL in
// the loader's place, gives the module the folder file's path. The module
// is told by its header fields as the process holds them, set against
// the system folder's file, since the folder's may have been replaced
// since it was loaded.
bool find_loaders(const OpenedProcess& process, const std::vector<ModuleEntry>& modules,
                  const GameFolder& folder, SystemFiles& system_files, ProcessFacts& facts,
                  ReadFault& fault) {
    for (const Loader& loader : folder.loaders) {
        if (loader.sixty_four_bit) {
            continue;
        }
        const std::wstring path = path_in(folder.path, loader.name);
        const BuildFields* platform_own = system_files.own_dll(loader.name);
        bool named = false;
        bool this_file = false;
        for (const ModuleEntry& module : modules) {
            if (!same_name(module.name, loader.name)) {
                continue;
            }
            named = true;
            if (!same_name(plain_path(module.path), path)) {
                continue;
            }
            BuildFields in_memory{};
            if (!module_fields(process, module, in_memory, fault)) {
                return false;
            }
            this_file = this_file || !(platform_own != nullptr && in_memory == *platform_own);
        }
        facts.loaders.push_back({loader.name, this_file ? LoaderInProcess::loaded_here
                                              : named   ? LoaderInProcess::another_file
                                                        : LoaderInProcess::not_loaded});
        const bool from_working = loader.kind != nullptr && loader.kind->base == LoaderBase::working_folder;
        if (this_file && from_working && facts.elsewhere_loader.empty()) {
            note_started_elsewhere(process, folder, loader, facts);
        }
    }
    return true;
}

// The patch sites as the main image holds them now. The platform maps an
// image in whole pages, so the image spans its size rounded up to a page,
// as the program block shows an image's range.
bool read_sites(const OpenedProcess& process, const ModuleEntry& main_image, ProcessFacts& facts,
                ReadFault& fault) {
    const std::uint32_t base = main_image.base;
    const std::uint32_t size = (main_image.size + (kPageSize - 1)) & ~(kPageSize - 1);
    for (const plugin::Patch& patch : plugin::kPatches) {
        ProcessSite& site = facts.sites.emplace_back();
        site = {static_cast<std::uint32_t>(patch.address),
                SiteInProcess::read,
                base,
                base + size,
                {},
                sizeof patch.value,
                false};
        const bool held = hostmem::lies_in_image(patch.address, sizeof patch.value, [&](std::uintptr_t byte) {
            return std::uint32_t{byte - base} < size;
        });
        if (!held) {
            site.state = SiteInProcess::outside_image;
            continue;
        }
        std::uint8_t held_bytes[sizeof patch.value] = {};
        if (!process.read(patch.address, held_bytes, sizeof held_bytes, fault)) {
            if (fault.ended) {
                return false;
            }
            site.state = SiteInProcess::unreadable;
            continue;
        }
        std::uint8_t patched[sizeof patch.value] = {};
        for (std::size_t i = 0; i < sizeof patched; ++i) {
            patched[i] = static_cast<std::uint8_t>(patch.value >> (8 * i));
        }
        std::copy(std::begin(held_bytes), std::end(held_bytes), std::begin(site.bytes));
        site.patched = std::equal(std::begin(held_bytes), std::end(held_bytes), std::begin(patched));
    }
    return true;
}

// How far a process could be read.
enum class Reading : std::uint8_t {
    whole,          // its lines are all there
    failed,         // `fault` tells why
    not_started,    // it lives, but its loader lists no module yet
    other_program,  // its main image is not the checked file as it was loaded
};

// What the process holds. `program` holds the checked file's header
// fields, when they could be read, which the main image must have.
Reading read_process(const OpenedProcess& process, const GameFolder& folder, const BuildFields* program,
                     SystemFiles& system_files, ProcessFacts& facts, ReadFault& fault) {
    std::vector<ModuleEntry> modules;
    unsigned long error = 0;
    if (!process.modules(modules, error) || modules.empty()) {
        fault = process.fault(modules.empty() && error == 0 ? kErrorPartialCopy : error);
        return fault.ended ? Reading::failed : Reading::not_started;
    }
    BuildFields main_image{};
    if (!module_fields(process, modules.front(), main_image, fault)) {
        return Reading::failed;
    }
    if (program != nullptr && !(main_image == *program)) {
        return Reading::other_program;
    }
    const bool read = find_plugins(process, modules, folder, system_files, facts, fault) &&
                      find_loaders(process, modules, folder, system_files, facts, fault) &&
                      read_sites(process, modules.front(), facts, fault);
    return read ? Reading::whole : Reading::failed;
}

// Whether the opened process runs the program whose file is `program`.
// False also when the process ended before its image could be named; true
// with `fault` set when it lives on but its image cannot be named, as
// then the name alone tells. An image named by the program's own path is
// its file; one named otherwise is when both paths name the same file,
// which costs a look at both (under Wine some 0.8 ms each, as the
// platform asks for the volume's serial number).
bool runs(const OpenedProcess& process, CheckedFile& program, ReadFault& fault) {
    std::wstring image;
    unsigned long error = 0;
    if (!process.platform().image_path(process.handle(), image, error)) {
        fault = process.fault(error);
        return !fault.ended;
    }
    if (plain_path(image) == plain_path(program.program().full_path)) {
        return true;
    }
    FileIdentity identity{};
    FileIdentity program_identity{};
    return program.identity(process.platform(), program_identity) &&
           process.platform().file_identity(long_path_form(image), identity) && identity == program_identity;
}

// One process to read: running, and named as a checked program.
struct Candidate {
    CheckedFile* program;
    const GameFolder* folder;
    std::uint32_t id;
};

// What became of one candidate: its facts, unless it is not the program's
// process after all (it has gone, or runs another file of that name).
struct CandidateFacts {
    bool reported = false;
    ProcessFacts facts;
};

// `threads`: how many threads may read the process at once.
CandidateFacts read_candidate(const ProcessPlatform& platform, const Candidate& candidate,
                              SystemFiles& system_files, unsigned threads) {
    CandidateFacts result;
    const CheckedProgram& program = candidate.program->program();
    const GameFolder& folder = *candidate.folder;
    const OpenedProcess process(platform, candidate.id, threads);
    ProcessFacts& facts = result.facts;
    facts.shown = program.shown;
    facts.program = std::wstring(name_part(program.full_path));
    facts.folder = folder.path;
    facts.id = candidate.id;
    ReadFault fault{false, 0};
    if (!process.opened()) {
        // A process that has gone is not running; one that refuses to be
        // opened can be told by its name alone.
        if (process.open_error() == kErrorInvalidParameter) {
            return result;
        }
        refuse(platform, candidate.id, {false, process.open_error()}, facts);
    } else if (process.ended() || !runs(process, *candidate.program, fault)) {
        // Ended before it was opened, though a handle elsewhere keeps it
        // known: it is not running.
        return result;
    } else if (fault.error != 0) {
        refuse(platform, candidate.id, fault, facts);
    } else {
        const Reading reading =
            read_process(process, folder, candidate.program->fields(), system_files, facts, fault);
        if (reading == Reading::other_program) {
            return result;
        }
        // What a process that ended meanwhile gave may be cut short.
        if (reading == Reading::whole && process.ended()) {
            facts.reading = ProcessReading::ended;
        } else if (reading == Reading::not_started) {
            facts.reading = ProcessReading::not_started;
        } else if (reading == Reading::failed) {
            refuse(platform, candidate.id, fault, facts);
        }
    }
    if (facts.reading != ProcessReading::whole) {
        facts.plugins.clear();
        facts.loaders.clear();
        facts.sites.clear();
    }
    result.reported = true;
    return result;
}

// Reads the candidates on a few threads, each taking the next one waiting:
// under Wine every call about another process waits on the one server
// process, and several calls at once share its waits (a read of another
// process costs about 120 us alone, some 70 us each of two at once).
// At most one thread a processor the check may run on, at most four.
constexpr unsigned kMostReadingThreads = 4;

std::vector<CandidateFacts> read_candidates(const ProcessPlatform& platform,
                                            const std::vector<Candidate>& candidates,
                                            SystemFiles& system_files) {
    std::vector<CandidateFacts> results(candidates.size());
    const unsigned threads = std::min({platform.parallel_calls(), allowed_processors(), kMostReadingThreads});
    // One process alone is read on them all.
    const unsigned threads_a_process = candidates.size() == 1 ? threads : 1;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < candidates.size(); i = next++) {
            results[i] = read_candidate(platform, candidates[i], system_files, threads_a_process);
        }
    };
    run_on_threads(static_cast<unsigned>(std::min<std::size_t>(candidates.size(), threads)), work);
    return results;
}

}  // namespace

RunningReport running_report(const std::vector<CheckedProgram>& programs, GameFolders& folders,
                             const ProcessPlatform& platform) {
    RunningReport report;
    std::vector<ProcessEntry> running;
    unsigned long error = 0;
    if (programs.empty() || !platform.processes(running, error)) {
        return report;
    }
    std::sort(running.begin(), running.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.id < b.id; });
    // The name tells the candidates without opening every process; the
    // file decides.
    std::deque<CheckedFile> files;
    std::vector<Candidate> candidates;
    for (const CheckedProgram& program : programs) {
        CheckedFile& file = files.emplace_back(program);
        const GameFolder& folder = folders.folder_of(program.full_path);
        for (const ProcessEntry& entry : running) {
            if (entry.id != platform.own_process_id() &&
                same_name(entry.exe_name, name_part(program.full_path))) {
                candidates.push_back({&file, &folder, entry.id});
            }
        }
    }
    if (candidates.empty()) {
        return report;
    }
    SystemFiles system_files;
    std::vector<CandidateFacts> results = read_candidates(platform, candidates, system_files);
    // A process is told once, for the first program it runs.
    std::vector<std::uint32_t> reported;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        CandidateFacts& result = results[i];
        if (!result.reported ||
            std::find(reported.begin(), reported.end(), candidates[i].id) != reported.end()) {
            continue;
        }
        reported.push_back(candidates[i].id);
        for (const ProcessLoader& loader : result.facts.loaders) {
            if (loader.state == LoaderInProcess::loaded_here) {
                report.loaded.push_back({candidates[i].folder->path, result.facts.program, loader.name});
            }
        }
        report.processes.push_back(std::move(result.facts));
    }
    return report;
}

}  // namespace check
