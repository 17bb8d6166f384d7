#pragma once

// The memory a host of the plugin must own: the plugin's patch site and the
// code byte its host identification probes, both at fixed absolute
// addresses of an image loaded at 0x00400000. A host executable links
// host_sites.cpp, whose zero-filled array puts both sites inside its image.

#include <cstddef>
#include <cstdint>

namespace host_sites {

constexpr std::uintptr_t kPatchSite = 0x00748745;
constexpr std::size_t kPatchWidth = 4;
constexpr std::uintptr_t kProbeSite = 0x00406A20;

// The protection of a game's code pages, which the patch site gets before
// the plugin is loaded.
constexpr std::uint32_t kCodeProtection = 0x20;  // PAGE_EXECUTE_READ

// True when both sites lie in this image's own site area. The area follows
// the host's code, so a host whose code grew past the probe site fails here
// rather than handing the plugin a site in its live code.
bool owned_by_image();

// Gives the pages of [address, address + size) `protection`; false on failure.
bool protect(std::uintptr_t address, std::size_t size, std::uint32_t protection);

// The protection of the page holding `address`, as the platform reports it.
std::uint32_t protection_of(std::uintptr_t address);

// Sets the patch site's page to kCodeProtection.
bool protect_patch_site_as_code();

// Zeroes the four patch bytes and gives their page `protection`.
bool reset_patch_site(std::uint32_t protection);

// Writes or reads the probe byte; the probe page's protection stays as it
// was.
bool set_probe_byte(std::uint8_t byte);
std::uint8_t probe_byte();

// The image's entry key: its entry point as it would be with the image at
// 0x00400000, the number a host build is known by.
std::uint32_t entry_key();

// Makes the image's entry key `key` by rewriting its in-memory
// AddressOfEntryPoint, so that one host can pose as any build; the
// original comes back when the guard ends.
class EntryKey {
public:
    explicit EntryKey(std::uint32_t key);
    ~EntryKey();
    EntryKey(const EntryKey&) = delete;
    EntryKey& operator=(const EntryKey&) = delete;

private:
    std::uint32_t original_entry_point_;
};

}  // namespace host_sites
