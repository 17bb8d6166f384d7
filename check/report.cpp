#include "report.h"

#include <cstdint>

#include "hostmem/host_build.h"
#include "hostmem/host_image.h"
#include "hostmem/known_builds.h"
#include "numbers.h"
#include "plugin/patches.h"
#include "program_file.h"

namespace check {
namespace {

using hostmem::HostAddress;

std::wstring hex32(std::uint32_t value) {
    return L"0x" + hex(value, 8);
}

std::wstring field(const wchar_t* name, const std::wstring& value) {
    return std::wstring(L"  ") + name + L": " + value;
}

// The platform maps an image in whole pages, so a loaded image holds the
// bytes up to the end of the page in which SizeOfImage ends.
constexpr std::uint32_t kPageSize = 0x1000;

// The program's image as it lies when loaded at its preferred base, which
// is where the plugin's fixed addresses expect it.
class ImageAtPreferredBase {
public:
    explicit ImageAtPreferredBase(const MappedProgram& program)
        : program_(program),
          base_(program.headers().OptionalHeader.ImageBase),
          size_(program.headers().OptionalHeader.SizeOfImage) {}

    std::uint32_t base() const { return base_; }
    std::uint32_t end() const { return base_ + size_; }

    bool holds(HostAddress address, std::size_t size) const {
        const std::uint64_t mapped_size = (std::uint64_t{size_} + kPageSize - 1) / kPageSize * kPageSize;
        return hostmem::lies_in_image(address, size, [this, mapped_size](HostAddress byte) {
            return std::uint32_t{byte - base_} < mapped_size;
        });
    }

    // The bytes at `address`, which the caller has found in the image;
    // false where the loader mapped nothing readable.
    bool read(HostAddress address, void* out, std::size_t size) const {
        return program_.copy(address - base_, out, size);
    }

    // The section that covers `address`, as its header names it; "none"
    // outside every section. Characters that are not printable ASCII show
    // as '?', so that a crafted name cannot drive the player's console.
    std::wstring section_name(HostAddress address) const {
        const IMAGE_NT_HEADERS32& headers = program_.headers();
        const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(&headers);
        const std::uint32_t offset = address - base_;
        for (unsigned i = 0; i < headers.FileHeader.NumberOfSections; ++i, ++section) {
            const std::uint32_t size =
                section->Misc.VirtualSize != 0 ? section->Misc.VirtualSize : section->SizeOfRawData;
            if (offset - section->VirtualAddress < size) {
                std::wstring name;
                for (const BYTE c : section->Name) {
                    if (c == 0) {
                        break;
                    }
                    name += c >= 0x20 && c < 0x7F ? static_cast<wchar_t>(c) : L'?';
                }
                return name;
            }
        }
        return L"none";
    }

private:
    const MappedProgram& program_;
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
        return image.holds(probe_site, 1) && image.read(probe_site, &byte, 1) ? byte : std::uint8_t{0};
    });
    return true;
}

std::wstring build_line(const MappedProgram& program, const ImageAtPreferredBase& image) {
    const std::uint32_t entry_key = hostmem::entry_key(program.base());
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
    std::wstring bytes;
    for (std::size_t i = 0; i < width; ++i) {
        std::uint8_t byte = 0;
        bytes += i == 0 ? L"" : L" ";
        bytes += image.read(site + i, &byte, 1) ? hex(byte, 2) : L"??";
    }
    return field(L"patch site",
                 hex32(site) + L" in the image, section " + image.section_name(site) + L", holds " + bytes);
}

// A program that allows ASLR and carries its relocations may be loaded
// away from its preferred base, where the plugin's fixed addresses mean
// something else; the plugin then decides again from where it lies.
bool may_load_elsewhere(const IMAGE_NT_HEADERS32& headers) {
    return (headers.OptionalHeader.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE) != 0 &&
           (headers.FileHeader.Characteristics & IMAGE_FILE_RELOCS_STRIPPED) == 0;
}

constexpr const wchar_t* kSixtyFourBit = L"a 64-bit program; Vasperine.asi is for 32-bit games";

std::wstring unfit(const std::wstring& why) {
    return field(L"error", why);
}

// Why a mapped image is not a program that the plugin can be loaded into,
// or empty when it is one.
std::wstring unfit_image(const IMAGE_NT_HEADERS32& headers) {
    if (headers.OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        return kSixtyFourBit;
    }
    if (headers.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC ||
        headers.FileHeader.Machine != IMAGE_FILE_MACHINE_I386) {
        return L"a program for another kind of processor; Vasperine.asi is for 32-bit x86 games";
    }
    if ((headers.FileHeader.Characteristics & IMAGE_FILE_DLL) != 0) {
        return L"a DLL, not a program";
    }
    return L"";
}

}  // namespace

ProgramReport check_program(const std::wstring& path) {
    MappedProgram program;
    const MapOutcome outcome = program.map(path);
    switch (outcome.failure) {
        case MapFailure::none:
            break;
        case MapFailure::folder:
            return {{unfit(L"a folder, not a program file")}, false};
        case MapFailure::cannot_open:
            return {{unfit(L"cannot be opened: " + platform_message(outcome.error_code))}, false};
        case MapFailure::not_a_program:
            return {{unfit(L"not a Windows program")}, false};
        case MapFailure::sixty_four_bit:
            return {{unfit(kSixtyFourBit)}, false};
        case MapFailure::another_file:
            return {
                {unfit(L"this system maps a program of its own by that name instead; check a renamed copy")},
                false};
    }
    if (const std::wstring why = unfit_image(program.headers()); !why.empty()) {
        return {{unfit(why)}, false};
    }

    const ImageAtPreferredBase image(program);
    ProgramReport report{{build_line(program, image)}, true};
    bool patched = true;
    for (const plugin::Patch& patch : plugin::kPatches) {
        report.lines.push_back(site_line(image, patch.address, sizeof patch.value));
        patched = patched && image.holds(patch.address, sizeof patch.value);
    }
    report.lines.push_back(field(L"verdict", patched ? L"patched when Vasperine.asi loads" : L"left alone"));
    if (may_load_elsewhere(program.headers())) {
        report.lines.push_back(field(L"note", L"it allows ASLR, so it may load away from " +
                                                  hex32(image.base()) + L" and be left alone"));
    }
    return report;
}

}  // namespace check
