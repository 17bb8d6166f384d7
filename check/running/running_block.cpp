#include "check/running/running_block.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "check/folder/plugin_copies.h"
#include "check/platform/error_codes.h"
#include "check/platform/file_names.h"
#include "check/platform/numbers.h"
#include "check/platform/printable.h"
#include "check/platform/system_folder.h"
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

const wchar_t kEndedLine[] = L"  error: it ended while it was being read";
const wchar_t kNotStartedLine[] = L"  error: it has not started yet; check it again once the game runs";

// The one line that stands for the process `id` that cannot be read, live.
// Running the check as administrator helps only where the process runs
// so and the check does not; a process that may not be queried at all is
// taken for one, as a process of another user or of the system is.
std::wstring fault_line(const ProcessPlatform& platform, std::uint32_t id, const ReadFault& fault) {
    if (fault.ended) {
        return kEndedLine;
    }
    if (fault.error != kErrorAccessDenied) {
        return L"  error: cannot be read: " + platform_message(fault.error);
    }
    if (platform.own_elevation() != Elevation::elevated &&
        platform.elevation(id) != Elevation::not_elevated) {
        return L"  error: cannot be read: it runs as administrator; run vasperine-check as administrator too";
    }
    return L"  error: cannot be read: it allows no other program to read it";
}

// A module's path as a path of the folder would be given.
std::wstring_view plain_path(std::wstring_view path) {
    return path.substr(0, kLongPrefix.size()) == kLongPrefix ? path.substr(kLongPrefix.size()) : path;
}

std::wstring hex32(std::uint32_t value) {
    return L"0x" + hex(value, 8);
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

// The copies of the plugin among the modules, by the folder block's rules,
// told from each module as the process holds it: a .asi module named as
// the plugin, or whose version resource names it. False with `fault` when
// a module could not be read.
bool plugin_lines(const OpenedProcess& process, const std::vector<ModuleEntry>& modules,
                  const GameFolder& folder, std::vector<std::wstring>& lines, ReadFault& fault) {
    std::vector<std::wstring> loaded;
    for (const ModuleEntry& module : modules) {
        if (!has_extension(module.name, L".asi")) {
            continue;
        }
        const bool named = same_name(module.name, kPluginName);
        VersionFacts facts;
        if (!named && !module_version(process, module, facts, fault)) {
            return false;
        }
        if (named || same_name(facts.original_filename, kPluginName)) {
            loaded.push_back(shown_path(module.path, folder.path));
        }
    }
    std::sort(loaded.begin(), loaded.end(),
              [](const std::wstring& a, const std::wstring& b) { return name_before(a, b); });
    for (const std::wstring& path : loaded) {
        lines.push_back(L"  plugin: " + printable(path) + L", loaded");
    }
    if (loaded.empty()) {
        lines.emplace_back(L"  plugin: not loaded");
    }
    return true;
}

// One line for each 32-bit loader of the folder, in its order, and the
// names of those loaded from the folder in `loaded_here`. A module of the
// loader's name is the folder's file when its path is that file's and it
// is not the platform's own DLL of that name: Wine, running its own DLL in
// the loader's place, gives the module the folder file's path. The module
// is told by its header fields as the process holds them, set against
// the system folder's file, since the folder's may have been replaced
// since it was loaded.
bool loader_lines(const OpenedProcess& process, const std::vector<ModuleEntry>& modules,
                  const GameFolder& folder, std::vector<std::wstring>& lines,
                  std::vector<std::wstring>& loaded_here, ReadFault& fault) {
    bool any = false;
    for (const Loader& loader : folder.loaders) {
        if (loader.sixty_four_bit) {
            continue;
        }
        any = true;
        const std::wstring path = path_in(folder.path, loader.name);
        BuildFields platform_own{};
        const bool platform_has =
            file_fields(long_path_form(path_in(system_folder(), loader.name)), platform_own);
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
            this_file = this_file || !(platform_has && in_memory == platform_own);
        }
        const std::wstring shown = L"  loader: " + printable(loader.name);
        if (this_file) {
            loaded_here.push_back(loader.name);
            lines.push_back(shown + L", loaded from this folder");
        } else if (named) {
            lines.push_back(shown + L", not this folder's file: the process loaded another DLL of that name");
        } else {
            lines.push_back(shown + L", not loaded");
        }
    }
    if (!any) {
        lines.emplace_back(L"  loader: none in this folder");
    }
    return true;
}

std::wstring bytes_text(const std::uint8_t* bytes, std::size_t size) {
    std::wstring text;
    for (std::size_t i = 0; i < size; ++i) {
        text += i == 0 ? L"" : L" ";
        text += hex(bytes[i], 2);
    }
    return text;
}

// The patch sites as the main image holds them now. The platform maps an
// image in whole pages, so the image spans its size rounded up to a page,
// as the program block shows an image's range.
bool site_lines(const OpenedProcess& process, const ModuleEntry& main_image, std::vector<std::wstring>& lines,
                ReadFault& fault) {
    const std::uint32_t base = main_image.base;
    const std::uint32_t size = (main_image.size + (kPageSize - 1)) & ~(kPageSize - 1);
    for (const plugin::Patch& patch : plugin::kPatches) {
        const std::wstring site = L"  patch site: " + hex32(patch.address);
        const bool held = hostmem::lies_in_image(patch.address, sizeof patch.value, [&](std::uintptr_t byte) {
            return std::uint32_t{byte - base} < size;
        });
        if (!held) {
            lines.push_back(site + L" outside the main image " + hex32(base) + L'-' + hex32(base + size) +
                            L": left alone");
            continue;
        }
        std::uint8_t held_bytes[sizeof patch.value] = {};
        if (!process.read(patch.address, held_bytes, sizeof held_bytes, fault)) {
            if (fault.ended) {
                return false;
            }
            lines.push_back(site + L" in the main image, cannot be read");
            continue;
        }
        std::uint8_t patched[sizeof patch.value] = {};
        for (std::size_t i = 0; i < sizeof patched; ++i) {
            patched[i] = static_cast<std::uint8_t>(patch.value >> (8 * i));
        }
        const bool holds_value =
            std::equal(std::begin(held_bytes), std::end(held_bytes), std::begin(patched));
        lines.push_back(site + L" in the main image, holds " + bytes_text(held_bytes, sizeof held_bytes) +
                        (holds_value ? L": patched" : L": not patched"));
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

// The lines under a process's first line, the loaders it loaded from the
// folder in `loaded_here`. `program` holds the checked file's header
// fields, when they could be read, which the main image must have.
Reading process_lines(const OpenedProcess& process, const GameFolder& folder, const BuildFields* program,
                      std::vector<std::wstring>& lines, std::vector<std::wstring>& loaded_here,
                      ReadFault& fault) {
    std::vector<ModuleEntry> modules;
    unsigned long error = 0;
    if (!process.platform().modules(process.handle(), modules, error) || modules.empty()) {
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
    const bool read = plugin_lines(process, modules, folder, lines, fault) &&
                      loader_lines(process, modules, folder, lines, loaded_here, fault) &&
                      site_lines(process, modules.front(), lines, fault);
    return read ? Reading::whole : Reading::failed;
}

// Whether the opened process runs the program whose file is `program`.
// False also when the process ended before its image could be named; true
// with `fault` set when it lives on but its image cannot be named, as
// then the name alone tells.
bool runs(const OpenedProcess& process, const FileIdentity& program, ReadFault& fault) {
    std::wstring image;
    unsigned long error = 0;
    if (!process.platform().image_path(process.handle(), image, error)) {
        fault = process.fault(error);
        return !fault.ended;
    }
    FileIdentity identity{};
    return process.platform().file_identity(long_path_form(image), identity) && identity == program;
}

}  // namespace

RunningReport running_report(const std::vector<CheckedProgram>& programs, GameFolders& folders,
                             const ProcessPlatform& platform) {
    RunningReport report;
    std::vector<ProcessEntry> running;
    unsigned long error = 0;
    if (!platform.processes(running, error)) {
        return report;
    }
    std::sort(running.begin(), running.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.id < b.id; });
    std::vector<std::uint32_t> reported;
    for (const CheckedProgram& program : programs) {
        FileIdentity identity{};
        if (!platform.file_identity(long_path_form(program.full_path), identity)) {
            continue;
        }
        BuildFields program_fields{};
        const bool fields_known = file_fields(long_path_form(program.full_path), program_fields, false);
        const GameFolder& folder = folders.folder_of(program.full_path);
        for (const ProcessEntry& entry : running) {
            // The name tells the candidates without opening every process;
            // the file's identity decides.
            if (entry.id == platform.own_process_id() ||
                !same_name(entry.exe_name, name_part(program.full_path)) ||
                std::find(reported.begin(), reported.end(), entry.id) != reported.end()) {
                continue;
            }
            const OpenedProcess process(platform, entry.id);
            std::vector<std::wstring> block{printable(program.shown) + L", running as process " +
                                            decimal(entry.id)};
            std::vector<std::wstring> loaded_here;
            ReadFault fault{false, 0};
            if (!process.opened()) {
                // A process that has gone is not running; one that refuses
                // to be opened can be told by its name alone.
                if (process.open_error() == kErrorInvalidParameter) {
                    continue;
                }
                block.push_back(fault_line(platform, entry.id, {false, process.open_error()}));
            } else if (process.ended() || !runs(process, identity, fault)) {
                // Ended before it was opened, though a handle elsewhere
                // keeps it known: it is not running.
                continue;
            } else if (fault.error != 0) {
                block.push_back(fault_line(platform, entry.id, fault));
            } else {
                std::vector<std::wstring> body;
                const Reading reading = process_lines(
                    process, folder, fields_known ? &program_fields : nullptr, body, loaded_here, fault);
                if (reading == Reading::other_program) {
                    continue;
                }
                // What a process that ended meanwhile gave may be cut short.
                if (reading == Reading::whole && process.ended()) {
                    loaded_here.clear();
                    block.emplace_back(kEndedLine);
                } else if (reading == Reading::whole) {
                    block.insert(block.end(), body.begin(), body.end());
                } else if (reading == Reading::not_started) {
                    block.emplace_back(kNotStartedLine);
                } else {
                    loaded_here.clear();
                    block.push_back(fault_line(platform, entry.id, fault));
                }
            }
            reported.push_back(entry.id);
            report.lines.insert(report.lines.end(), block.begin(), block.end());
            for (const std::wstring& loader : loaded_here) {
                report.loaded.push_back({folder.path, std::wstring(name_part(program.full_path)), loader});
            }
        }
    }
    return report;
}

std::vector<std::wstring> running_blocks(const std::vector<CheckedProgram>& programs, GameFolders& folders,
                                         const ProcessPlatform& platform) {
    return running_report(programs, folders, platform).lines;
}

}  // namespace check
