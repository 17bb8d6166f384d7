/*
 * Tells whether a file name is one of a fixed list of DLL names that a loader may go by. The
 * entries carry their extension and no folder, so the name must come in that form too, as
 * "dinput8.dll"; what the file holds plays no part.
 */
#include "check/folder/loader_names.h"

#include <algorithm>
#include <iterator>

#include "check/platform/file_names.h"

namespace check {
namespace {

constexpr std::wstring_view kLoaderNames[] = {
    L"d3d8.dll",      L"d3d9.dll",      L"d3d10.dll",     L"d3d11.dll",     L"d3d12.dll",
    L"dxgi.dll",      L"ddraw.dll",     L"dinput.dll",    L"dinput8.dll",   L"dsound.dll",
    L"msacm32.dll",   L"msvfw32.dll",   L"version.dll",   L"wininet.dll",   L"winmm.dll",
    L"winhttp.dll",   L"xlive.dll",     L"binkw32.dll",   L"bink2w32.dll",  L"vorbisfile.dll",
    L"xinput1_1.dll", L"xinput1_2.dll", L"xinput1_3.dll", L"xinput1_4.dll", L"xinput9_1_0.dll",
    L"xinputuap.dll",
};

}  // namespace

bool is_loader_name(std::wstring_view file_name) {
    return std::any_of(std::begin(kLoaderNames), std::end(kLoaderNames),
                       [file_name](std::wstring_view name) { return same_name(name, file_name); });
}

}  // namespace check
