/*
 * Redirects a named export of a loaded 32-bit module by overwriting its entry in the in-memory
 * export table, and puts the saved entry back on destruction. Lookups made in between get the
 * replacement; addresses resolved earlier still lead to the original.
 */
#include "export_redirect.h"

#include <cstdint>

namespace export_redirect {
namespace {

DWORD* export_slot(HMODULE module, const char* function) {
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + static_cast<std::uintptr_t>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0) {
        return nullptr;
    }
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    auto* functions = reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        if (lstrcmpA(reinterpret_cast<const char*>(base + names[i]), function) == 0) {
            // The name's position selects an ordinal, which in turn indexes the functions: a match
            // at i = 2 with ordinals[2] = 5 gives functions[5].
            return &functions[ordinals[i]];
        }
    }
    return nullptr;
}

void write_slot(DWORD* slot, DWORD value) {
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    *slot = value;
    // Restores the old protection; the last argument is there because VirtualProtect fails without
    // somewhere to store the previous value.
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

}  // namespace

Redirect::Redirect(HMODULE module, const char* function, void* replacement)
    : slot_(export_slot(module, function)), saved_(0), original_(nullptr) {
    if (slot_ == nullptr) {
        return;
    }
    saved_ = *slot_;
    // Must come before the slot is written: GetProcAddress reads this same table and would then
    // return the replacement.
    original_ = reinterpret_cast<void*>(GetProcAddress(module, function));
    // Export slots hold addresses relative to the module; a replacement
    // below the module wraps around, which 32-bit address arithmetic undoes.
    write_slot(slot_, static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(replacement) -
                                         reinterpret_cast<std::uintptr_t>(module)));
}

Redirect::~Redirect() {
    if (slot_ != nullptr) {
        write_slot(slot_, saved_);
    }
}

}  // namespace export_redirect
