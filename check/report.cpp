#include "check/report.h"

#include <cstdint>
#include <utility>

#include "check/folder/folder_report.h"
#include "check/folder/loaders.h"
#include "check/platform/error_codes.h"
#include "check/platform/file_names.h"
#include "check/platform/numbers.h"
#include "check/program/imports.h"
#include "check/program/program_file.h"
#include "hostmem/host_build.h"
#include "hostmem/host_image.h"
#include "hostmem/known_builds.h"
#include "plugin/patches.h"

namespace check {
namespace {

using hostmem::HostAddress;

std::wstring hex32(std::uint32_t value) {
    return L"0x" + hex(value, 8);
}

std::wstring field(const wchar_t* name, const std::wstring& value) {
    return std::wstring(L"  ") + name + L": " + value;
}

// The program's image as it lies when loaded at its preferred base, which
// is where the plugin's fixed addresses expect it. The platform maps an
// image in whole pages, so it spans SizeOfImage rounded up to a page; that
// extent decides and is the one shown.
class ImageAtPreferredBase {
public:
    explicit ImageAtPreferredBase(const ProgramFile& program)
        : program_(program),
          base_(program.headers().optional().ImageBase),
          size_(program.headers().mapped_size()) {}

    std::uint32_t base() const { return base_; }
    std::uint32_t end() const { return base_ + size_; }

    bool holds(HostAddress address, std::size_t size) const {
        return hostmem::lies_in_image(
            address, size, [this](HostAddress byte) { return std::uint32_t{byte - base_} < size_; });
    }

    // The bytes at `address`, which the caller has found in the image, as
    // the file lays them out: readable or not once mapped, they are what
    // the plugin finds there once it has opened them.
    void read(HostAddress address, std::uint8_t* out, std::size_t size) const {
        read_image_bytes(program_.file(), program_.headers(), address - base_, out, size);
    }

    // The section that covers `address`, as its header names it; "none"
    // outside every section. Characters that are not printable ASCII show
    // as '?', so that a crafted name cannot drive the player's console.
    std::wstring section_name(HostAddress address) const {
        const pe::SectionHeader* section = program_.headers().section_at(address - base_);
        if (section == nullptr) {
            return L"none";
        }
        std::wstring name;
        for (const std::uint8_t c : section->Name) {
            if (c == 0) {
                break;
            }
            name += c >= 0x20 && c < 0x7F ? static_cast<wchar_t>(c) : L'?';
        }
        return name;
    }

private:
    const ProgramFile& program_;
    std::uint32_t base_;
    std::uint32_t size_;
};

// The build as the plugin would record it in this program: the row of its
// entry key and, for a probing row, the mark from the probe byte as the
// image holds it. A probe site outside the image gives no mark.
bool identify(std::uint32_t entry_key, const ImageAtPreferredBase& image, hostmem::HostBuild& build) {
    const hostmem::KnownBuild* row = hostmem::find_known_build(entry_key);
    if (row == nullptr) {
        return false;
    }
    hostmem::record_known_build(build, *row, [&image](HostAddress probe_site) {
        std::uint8_t byte = 0;
        if (image.holds(probe_site, 1)) {
            image.read(probe_site, &byte, 1);
        }
        return byte;
    });
    return true;
}

std::wstring build_line(const ProgramFile& program, const ImageAtPreferredBase& image) {
    // The headers as the file holds them lie in memory as the mapped
    // image's do, so the plugin's own reading of the entry point applies.
    const std::uint32_t entry_key =
        hostmem::entry_key(reinterpret_cast<std::uintptr_t>(program.headers().bytes().data()));
    hostmem::HostBuild build{};
    std::wstring text = L"unknown";
    if (identify(entry_key, image, build)) {
        text = std::wstring(1, static_cast<wchar_t>(build.host_code)) + L' ' + decimal(build.major) + L'.' +
               decimal(build.minor);
        if (build.region_code != 0) {
            text += std::wstring(L" ") + static_cast<wchar_t>(build.region_code);
        }
        if (build.revision1 != 0 || build.revision2 != 0) {
            text += L" rev " + decimal(build.revision1) + L'.' + decimal(build.revision2);
        }
        if (build.alt_distribution) {
            text += L" alt";
        }
        if (build.variant_mark != 0) {
            text += std::wstring(L" variant ") + static_cast<wchar_t>(build.variant_mark);
        }
    }
    return field(L"build", text + L", entry key " + hex32(entry_key));
}

std::wstring site_line(const ImageAtPreferredBase& image, HostAddress site, std::size_t width) {
    if (!image.holds(site, width)) {
        return field(L"patch site",
                     hex32(site) + L" outside the image " + hex32(image.base()) + L'-' + hex32(image.end()));
    }
    std::uint8_t held[sizeof(plugin::Patch::value)] = {};
    image.read(site, held, width);
    std::wstring bytes;
    for (std::size_t i = 0; i < width; ++i) {
        bytes += i == 0 ? L"" : L" ";
        bytes += hex(held[i], 2);
    }
    return field(L"patch site",
                 hex32(site) + L" in the image, section " + image.section_name(site) + L", holds " + bytes);
}

// A program that allows ASLR and carries its relocations may be loaded
// away from its preferred base, where the plugin's fixed addresses mean
// something else; the plugin then decides again from where it lies.
bool may_load_elsewhere(const pe::FileHeader& file_header, const pe::OptionalHeader32& optional) {
    return (optional.DllCharacteristics & pe::kDllDynamicBase) != 0 &&
           (file_header.Characteristics & pe::kFileRelocsStripped) == 0;
}

std::wstring unfit(const std::wstring& why) {
    return field(L"error", why);
}

struct FaultText {
    FileFault fault;
    const wchar_t* text;
};

// What the player reads for each reason a file cannot be checked.
constexpr FaultText kFaultTexts[] = {
    {FileFault::not_a_program, L"not a Windows program"},
    {FileFault::sixty_four_bit, L"a 64-bit program; Vasperine.asi is for 32-bit games"},
    {FileFault::another_machine,
     L"a program for another kind of processor; Vasperine.asi is for 32-bit x86 games"},
    {FileFault::past_4gb, L"not a Windows program: its image would end past 4 GB"},
    {FileFault::dll, L"a DLL, not a program"},
    {FileFault::folder, L"a folder, not a program file"},
    {FileFault::path_too_long,
     L"cannot be opened: its path has 260 characters or more, too long for the system's loader; "
     L"move it to a shorter path"},
    {FileFault::another_file,
     L"this system maps a program of its own by that name instead; check a renamed copy"},
    {FileFault::changed, L"it changed while it was being checked; check it again"},
};

std::wstring fault_text(const OpenOutcome& outcome) {
    if (outcome.fault == FileFault::cannot_open) {
        return L"cannot be opened: " + platform_message(outcome.error_code);
    }
    for (const FaultText& known : kFaultTexts) {
        if (known.fault == outcome.fault) {
            return known.text;
        }
    }
    return L"not a Windows program";
}

}  // namespace

ProgramReport check_program(const std::wstring& path, GameFolders* folders) {
    ProgramFile program;
    return check_program(program, path, folders);
}

ProgramReport check_program(ProgramFile& program, const std::wstring& path, GameFolders* folders) {
    if (const OpenOutcome outcome = program.open(path); outcome.fault != FileFault::none) {
        return {{unfit(fault_text(outcome))}, false};
    }

    const ImageAtPreferredBase image(program);
    ProgramReport report{{build_line(program, image)}, true};
    bool patched = true;
    for (const plugin::Patch& patch : plugin::kPatches) {
        report.lines.push_back(site_line(image, patch.address, sizeof patch.value));
        patched = patched && image.holds(patch.address, sizeof patch.value);
    }
    report.lines.push_back(field(L"verdict", patched ? L"patched when Vasperine.asi loads" : L"left alone"));
    if (folders != nullptr) {
        // The folder's block tells Wine's notes by the programs that
        // reach each loader.
        GameFolder& folder = folders->folder_of(program.full_path());
        const std::vector<std::string> imported = imported_dlls(program.file(), program.headers());
        std::vector<LoaderReach> reach = program_reach(program.file(), imported, folder.loaders);
        // A folder whose only loaders another program holds has not none.
        if (!folder.loaders.empty() || folder.held_loaders.empty()) {
            for (std::wstring& line : program_loader_lines(folder.loaders, reach)) {
                report.lines.push_back(std::move(line));
            }
        }
        for (std::wstring& line : held_loader_lines(folder)) {
            report.lines.push_back(std::move(line));
        }
        for (std::wstring& line :
             imported_loader_names_lines(imported, folder.loaders, reach, folder.held_loaders)) {
            report.lines.push_back(std::move(line));
        }
        folder.programs.push_back({std::wstring(name_part(program.full_path())), std::move(reach)});
    }
    if (may_load_elsewhere(program.headers().file_header(), program.headers().optional())) {
        report.lines.push_back(field(L"note", L"it allows ASLR, so it may load away from " +
                                                  hex32(image.base()) + L" and be left alone"));
    }
    return report;
}

}  // namespace check
