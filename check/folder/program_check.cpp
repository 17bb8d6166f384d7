#include "check/folder/program_check.h"

#include <cstdint>
#include <utility>

#include "check/folder/folder_report.h"
#include "check/folder/kind_places.h"
#include "check/folder/loaders.h"
#include "check/platform/file_names.h"
#include "check/program/imports.h"
#include "check/program/program_file.h"
#include "hostmem/host_build.h"
#include "hostmem/host_image.h"
#include "hostmem/known_builds.h"
#include "plugin/patches.h"

namespace check {
namespace {

using hostmem::HostAddress;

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

    // The section that covers `address`, as its header names it; empty
    // outside every section. Characters that are not printable ASCII show
    // as '?', so that a crafted name cannot drive the player's console.
    std::wstring section_name(HostAddress address) const {
        const pe::SectionHeader* section = program_.headers().section_at(address - base_);
        if (section == nullptr) {
            return {};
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

SiteFacts site_facts(const ImageAtPreferredBase& image, HostAddress site, std::size_t width) {
    SiteFacts facts{static_cast<std::uint32_t>(site), width, image.holds(site, width), {}, {}};
    if (facts.in_image) {
        facts.section = image.section_name(site);
        image.read(site, facts.bytes, width);
    }
    return facts;
}

// A program that allows ASLR and carries its relocations may be loaded
// away from its preferred base, where the plugin's fixed addresses mean
// something else; the plugin then decides again from where it lies.
bool may_load_elsewhere(const pe::FileHeader& file_header, const pe::OptionalHeader32& optional) {
    return (optional.DllCharacteristics & pe::kDllDynamicBase) != 0 &&
           (file_header.Characteristics & pe::kFileRelocsStripped) == 0;
}

}  // namespace

ProgramFacts check_program(const std::wstring& path, GameFolders* folders) {
    ProgramFile program;
    return check_program(program, path, folders);
}

ProgramFacts check_program(ProgramFile& program, const std::wstring& path, GameFolders* folders) {
    ProgramFacts facts;
    facts.outcome = program.open(path);
    if (facts.outcome.fault != FileFault::none) {
        return facts;
    }
    facts.full_path = program.full_path();
    const ImageAtPreferredBase image(program);
    // The headers as the file holds them lie in memory as the mapped
    // image's do, so the plugin's own reading of the entry point applies.
    facts.entry_key = hostmem::entry_key(reinterpret_cast<std::uintptr_t>(program.headers().bytes().data()));
    facts.known_build = identify(facts.entry_key, image, facts.build);
    facts.image_base = image.base();
    facts.image_end = image.end();
    facts.patched = true;
    for (const plugin::Patch& patch : plugin::kPatches) {
        facts.sites.push_back(site_facts(image, patch.address, sizeof patch.value));
        facts.patched = facts.patched && facts.sites.back().in_image;
    }
    if (folders != nullptr) {
        // The folder's block tells Wine's notes by the programs that
        // reach each loader.
        GameFolder& folder = folders->folder_of(program.full_path());
        const std::vector<std::string> imported = imported_dlls(program.file(), program.headers());
        facts.in_folder = true;
        facts.reach = program_reach(program.file(), imported, folder.loaders);
        facts.imported_loader_names =
            imported_loader_names(imported, folder.loaders, facts.reach, folder.held_loaders);
        const std::wstring name(name_part(program.full_path()));
        for (std::size_t i = 0; i < folder.loaders.size(); ++i) {
            const LoaderKind* const kind = folder.loaders[i].kind;
            const bool reached = facts.reach[i] != LoaderReach::does_not_name;
            facts.too_late.push_back(kind != nullptr && kind->at_start_only &&
                                     facts.reach[i] == LoaderReach::names);
            facts.own_settings.push_back(
                kind != nullptr && reached
                    ? program_places(folder.path, folder.loaders[i].places, *kind, name).program_settings
                    : std::vector<SettingTold>{});
        }
        folder.programs.push_back({name, facts.reach});
    }
    facts.may_load_elsewhere =
        may_load_elsewhere(program.headers().file_header(), program.headers().optional());
    return facts;
}

}  // namespace check
