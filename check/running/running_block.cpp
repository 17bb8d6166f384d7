#include "check/running/running_block.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "check/folder/plugin_copies.h"
#include "check/platform/file_names.h"
#include "check/platform/numbers.h"
#include "check/platform/printable.h"
#include "check/program/file_reader.h"
#include "check/program/program_file.h"
#include "check/running/build_fields.h"
#include "check/running/opened_process.h"
#include "hostmem/host_image.h"
#include "plugin/patches.h"

namespace check {
namespace {

constexpr std::uint32_t kPageSize = 0x1000;

// The one line that stands for a process that cannot be read.
std::wstring fault_line(const ReadFault& fault) {
    if (fault.ended) {
        return L"  error: it ended while it was being read";
    }
    if (fault.error == ERROR_ACCESS_DENIED) {
        return L"  error: cannot be read: it runs as administrator; run vasperine-check as administrator too";
    }
    return L"  error: cannot be read: " + platform_message(fault.error);
}

std::wstring hex32(std::uint32_t value) {
    return L"0x" + hex(value, 8);
}

// `path` relative to `folder` when it lies inside it, else whole.
std::wstring shown_path(const std::wstring& path, const std::wstring& folder) {
    const std::wstring prefix = folder + L'\\';
    if (path.size() > prefix.size() && same_name(std::wstring_view(path).substr(0, prefix.size()), prefix)) {
        return path.substr(prefix.size());
    }
    return path;
}

// The copies of the plugin among the modules, by the folder block's rules.
void plugin_lines(const std::vector<ModuleEntry>& modules, const GameFolder& folder,
                  std::vector<std::wstring>& lines) {
    std::vector<std::wstring> loaded;
    for (const ModuleEntry& module : modules) {
        if (has_extension(module.name, L".asi") && is_plugin_copy(module.path, name_part(module.path))) {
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
}

// One line for each 32-bit loader of the folder, in its order.
bool loader_lines(const OpenedProcess& process, const std::vector<ModuleEntry>& modules,
                  const GameFolder& folder, std::vector<std::wstring>& lines, ReadFault& fault) {
    bool any = false;
    for (const Loader& loader : folder.loaders) {
        if (loader.sixty_four_bit) {
            continue;
        }
        any = true;
        const std::wstring path = path_in(folder.path, loader.name);
        BuildFields on_disk{};
        const bool file_read = file_fields(long_path_form(path), on_disk);
        bool named = false;
        bool this_file = false;
        for (const ModuleEntry& module : modules) {
            if (!same_name(module.name, loader.name)) {
                continue;
            }
            named = true;
            BuildFields in_memory{};
            if (!module_fields(process, module, in_memory, fault)) {
                return false;
            }
            // A file that cannot be read now is told by the module's path.
            this_file = this_file || (file_read ? in_memory == on_disk : same_name(module.path, path));
        }
        const std::wstring shown = L"  loader: " + printable(loader.name);
        if (this_file) {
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

// The lines under a process's first line; false with `fault` when it
// could not be read to the end.
bool process_lines(const OpenedProcess& process, const GameFolder& folder, std::vector<std::wstring>& lines,
                   ReadFault& fault) {
    std::vector<ModuleEntry> modules;
    unsigned long error = 0;
    if (!process.platform().modules(process.id(), modules, error)) {
        fault = process.fault(error);
        return false;
    }
    if (modules.empty()) {
        fault = process.fault(ERROR_PARTIAL_COPY);
        return false;
    }
    plugin_lines(modules, folder, lines);
    return loader_lines(process, modules, folder, lines, fault) &&
           site_lines(process, modules.front(), lines, fault);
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

std::vector<std::wstring> running_blocks(const std::vector<CheckedProgram>& programs, GameFolders& folders,
                                         const ProcessPlatform& platform) {
    std::vector<std::wstring> lines;
    std::vector<ProcessEntry> running;
    unsigned long error = 0;
    if (!platform.processes(running, error)) {
        return lines;
    }
    std::sort(running.begin(), running.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.id < b.id; });
    std::vector<std::uint32_t> reported;
    for (const CheckedProgram& program : programs) {
        FileIdentity identity{};
        if (!platform.file_identity(long_path_form(program.full_path), identity)) {
            continue;
        }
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
            ReadFault fault{false, 0};
            if (!process.opened()) {
                // A process that has gone is not running; one that refuses
                // to be opened can be told by its name alone.
                if (process.open_error() == ERROR_INVALID_PARAMETER) {
                    continue;
                }
                block.push_back(fault_line({false, process.open_error()}));
            } else if (process.platform().has_ended(process.handle()) || !runs(process, identity, fault)) {
                // Ended before it was opened, though a handle elsewhere
                // keeps it known: it is not running.
                continue;
            } else {
                std::vector<std::wstring> body;
                if (fault.error == 0 && process_lines(process, folder, body, fault)) {
                    block.insert(block.end(), body.begin(), body.end());
                } else {
                    block.push_back(fault_line(fault));
                }
            }
            reported.push_back(entry.id);
            lines.insert(lines.end(), block.begin(), block.end());
        }
    }
    return lines;
}

}  // namespace check
