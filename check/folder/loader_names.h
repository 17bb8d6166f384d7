#pragma once

// The names that plugin loaders are made as: DLLs that games load from
// their own folder, so that a loader by one of these names, put there, is
// loaded in place of the system's and hands the game's calls on to it.

#include <string_view>

#include "check/platform/file_names.h"

namespace check {

// Without ".dll", in lowercase, in name order.
inline constexpr std::wstring_view kLoaderNames[] = {
    L"bink2w32",  L"binkw32",    L"d3d10",       L"d3d11",     L"d3d12", L"d3d8",      L"d3d9",
    L"ddraw",     L"dinput",     L"dinput8",     L"dsound",    L"dxgi",  L"msacm32",   L"msvfw32",
    L"version",   L"vorbisfile", L"winhttp",     L"wininet",   L"winmm", L"xinput1_1", L"xinput1_2",
    L"xinput1_3", L"xinput1_4",  L"xinput9_1_0", L"xinputuap", L"xlive",
};

// Whether a DLL named `name` ("DInput8.dll", or "dinput8" as an import may
// spell it) is made as a loader: in any case, with or without ".dll".
inline bool is_loader_name(std::wstring_view name) {
    constexpr std::wstring_view kDllExtension = L".dll";
    if (has_extension(name, kDllExtension)) {
        name.remove_suffix(kDllExtension.size());
    }
    for (const std::wstring_view loader : kLoaderNames) {
        if (same_name(name, loader)) {
            return true;
        }
    }
    return false;
}

}  // namespace check
