#include "check/platform/settings_file.h"

#include <windows.h>

#include <vector>

namespace check {
namespace {

// What the platform gives for a key that the file lacks: no value read from
// a line can hold a line break.
constexpr const wchar_t* kAbsent = L"\n";

}  // namespace

SettingsValue settings_value(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                             int fallback) {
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
    value.number = fallback;
    if (!value.present) {
        value.text.clear();
        return value;
    }
    // The number as the programs read it, by the same call; a second
    // fallback tells a value that gives none from one that equals it.
    value.number = static_cast<int>(GetPrivateProfileIntW(section, key, fallback, path.c_str()));
    const int other = fallback == 0 ? 1 : 0;
    value.keeps_fallback = value.number == fallback && static_cast<int>(GetPrivateProfileIntW(
                                                           section, key, other, path.c_str())) == other;
    return value;
}

bool settings_file_held(const std::wstring& path) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

std::vector<std::wstring> settings_section_lines(const std::wstring& path, const wchar_t* section) {
    // The platform cuts the section short two characters before the end
    // of the buffer: a section that fills it may be longer.
    std::vector<wchar_t> buffer(1024);
    DWORD length = 0;
    for (;;) {
        length = GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(buffer.size()),
                                           path.c_str());
        if (length + 2 < buffer.size() || buffer.size() >= 0x100000) {
            break;
        }
        buffer.resize(buffer.size() * 4);
    }
    std::vector<std::wstring> lines;
    for (DWORD at = 0; at < length && buffer[at] != L'\0';) {
        std::wstring line(buffer.data() + at);
        at += static_cast<DWORD>(line.size()) + 1;
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace check
