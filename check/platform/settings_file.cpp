#include "check/platform/settings_file.h"

#include <windows.h>

#include <vector>

namespace check {
namespace {

// What the platform gives for a key that the file lacks: no value read from
// a line can hold a line break.
constexpr const wchar_t* kAbsent = L"\n";

}  // namespace

SettingsValue settings_value(const std::wstring& path, const wchar_t* section, const wchar_t* key) {
    SettingsValue value;
    // The platform cuts a value short at the end of the buffer, leaving
    // room for its terminator: a value that fills the buffer may be longer.
    std::vector<wchar_t> buffer(256);
    for (;;) {
        const DWORD length = GetPrivateProfileStringW(section, key, kAbsent, buffer.data(),
                                                      static_cast<DWORD>(buffer.size()), path.c_str());
        if (length + 1 < buffer.size() || buffer.size() >= 0x10000) {
            value.text.assign(buffer.data(), length);
            break;
        }
        buffer.resize(buffer.size() * 4);
    }
    value.present = value.text != kAbsent;
    if (!value.present) {
        value.text.clear();
        return value;
    }
    value.number = static_cast<int>(GetPrivateProfileIntW(section, key, 0, path.c_str()));
    return value;
}

}  // namespace check
