#pragma once

// Small program files of the test's own making, laid out with the
// platform's PE structures: a chosen image base, image size, entry key,
// NT-header offset and sections, with chosen bytes at chosen addresses.

#include <cstdint>
#include <string>
#include <vector>

namespace test_program {

struct Section {
    std::string name;
    std::uint32_t virtual_address;  // relative to the image base
    std::uint32_t virtual_size;
    std::uint32_t raw_size;             // bytes in the file; the rest of the section is zero-filled
    std::uint32_t characteristics = 0;  // 0: code, readable and executable
};

// Bytes placed at an absolute address of the image at its preferred base.
struct Placed {
    std::uint32_t address;
    std::vector<std::uint8_t> bytes;
};

struct Layout {
    std::uint32_t image_base = 0x00400000;
    std::uint32_t size_of_image = 0x00350000;
    std::uint32_t entry_key = 0x004014B0;  // the entry point as at 0x00400000
    std::int32_t e_lfanew = 0x80;
    std::vector<Section> sections;
    std::vector<Placed> placed;
    bool dll = false;
    bool dynamic_base = false;
    bool relocs_stripped = false;
    std::uint16_t machine = 0;  // 0: x86, or x64 for a 64-bit layout
    // DLLs named in an import directory and a delay-load import directory,
    // laid out in a section of their own at kImportsAddress.
    std::vector<std::string> imports;
    std::vector<std::string> delay_imports;
    // Delay-load descriptors as the oldest linkers wrote them: with the
    // image's addresses at its preferred base rather than RVAs.
    bool delay_imports_by_address = false;
    bool sixty_four_bit = false;
    // A resource directory's bytes, laid out at kResourcesAddress in a
    // section of its own; none when empty.
    std::vector<std::uint8_t> resources;
};

// Where a layout's import directories go, with the image at 0x00400000.
inline constexpr std::uint32_t kImportsAddress = 0x00749000;
// Where a layout's resource directory goes, with the image at 0x00400000.
inline constexpr std::uint32_t kResourcesAddress = 0x0074A000;

// A program whose image holds the probe site (in ".text") and the patch
// site (in the section named `site_section`) at the preferred base.
Layout owning_sites(std::uint32_t entry_key, const std::string& site_section = ".text");

// `layout` with the probe site's byte set to `byte`.
Layout with_probe_byte(Layout layout, std::uint8_t byte);

// `layout` at another preferred base, with another image size.
Layout at_base(Layout layout, std::uint32_t base, std::uint32_t size_of_image);

std::vector<std::uint8_t> file_bytes(const Layout& layout);

}  // namespace test_program
