#include "host_sites.h"

#include <windows.h>

namespace host_sites {
namespace {

// Enough zero-filled image memory after the host's small code and data to
// reach past the patch site; the loader maps it as part of the image. The
// patch site's page lies deep inside it, but the probe site's page also
// holds the host's other variables, so only the patch site's protection is
// ever changed by a host.
constexpr std::size_t kSiteAreaSize = 0x450000;
unsigned char g_site_area[kSiteAreaSize];

constexpr std::uint32_t kPreferredImageBase = 0x00400000;

DWORD* entry_point_field() {
    const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + static_cast<std::uintptr_t>(dos->e_lfanew));
    return &nt->OptionalHeader.AddressOfEntryPoint;
}

void write_entry_point(DWORD value) {
    DWORD* field = entry_point_field();
    DWORD protection = 0;
    VirtualProtect(field, sizeof *field, PAGE_READWRITE, &protection);
    *field = value;
    VirtualProtect(field, sizeof *field, protection, &protection);
}

}  // namespace

bool owned_by_image() {
    const auto begin = reinterpret_cast<std::uintptr_t>(g_site_area);
    const std::uintptr_t end = begin + kSiteAreaSize;
    return begin <= kProbeSite && kPatchSite + kPatchWidth <= end;
}

bool protect(std::uintptr_t address, std::size_t size, std::uint32_t protection) {
    DWORD previous = 0;
    return VirtualProtect(reinterpret_cast<void*>(address), size, protection, &previous) != 0;
}

std::uint32_t protection_of(std::uintptr_t address) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) == 0) {
        return 0;
    }
    return info.Protect;
}

std::uint32_t entry_key() {
    return *entry_point_field() + kPreferredImageBase;
}

EntryKey::EntryKey(std::uint32_t key) : original_entry_point_(*entry_point_field()) {
    write_entry_point(key - kPreferredImageBase);
}

EntryKey::~EntryKey() {
    write_entry_point(original_entry_point_);
}

bool protect_patch_site_as_code() {
    return protect(kPatchSite, kPatchWidth, kCodeProtection);
}

bool reset_patch_site(std::uint32_t protection) {
    if (!protect(kPatchSite, kPatchWidth, PAGE_READWRITE)) {
        return false;
    }
    ZeroMemory(reinterpret_cast<void*>(kPatchSite), kPatchWidth);
    return protect(kPatchSite, kPatchWidth, protection);
}

bool set_probe_byte(std::uint8_t byte) {
    const std::uint32_t was = protection_of(kProbeSite);
    if (!protect(kProbeSite, 1, PAGE_READWRITE)) {
        return false;
    }
    *reinterpret_cast<volatile std::uint8_t*>(kProbeSite) = byte;
    return protect(kProbeSite, 1, was);
}

std::uint8_t probe_byte() {
    return *reinterpret_cast<volatile const std::uint8_t*>(kProbeSite);
}

}  // namespace host_sites
