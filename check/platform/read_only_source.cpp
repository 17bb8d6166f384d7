#include "check/platform/read_only_source.h"

#include <windows.h>

#include <algorithm>

#include "check/platform/system_function.h"

namespace check {
namespace {

// The form of a full path that the platform's calls take past MAX_PATH.
std::wstring long_form(const std::wstring& path) {
    const bool drive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
    return drive && path.size() >= MAX_PATH ? L"\\\\?\\" + path : path;
}

class SystemSource final : public ReadOnlySource {
public:
    std::optional<std::wstring> variable(const std::wstring& name) const override {
        std::wstring value(256, L'\0');
        for (;;) {
            SetLastError(ERROR_SUCCESS);
            const DWORD length =
                GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
            if (length == 0) {
                if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                    return std::nullopt;
                }
                return std::wstring();
            }
            if (length < value.size()) {
                value.resize(length);
                return value;
            }
            value.resize(length);
        }
    }

    std::optional<std::string> file(const std::wstring& path, std::size_t cap) const override {
        // Shared with every other access, so that Steam keeps writing its
        // own files as it would.
        HANDLE handle = CreateFileW(long_form(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return std::nullopt;
        }
        std::optional<std::string> bytes;
        LARGE_INTEGER size{};
        if (GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size) != FALSE &&
            size.QuadPart >= 0 && static_cast<unsigned long long>(size.QuadPart) <= cap) {
            std::string read(static_cast<std::size_t>(size.QuadPart), '\0');
            std::size_t got = 0;
            // Up to the size it had when opened: a file that grows meanwhile
            // cannot hold the check.
            while (got < read.size()) {
                DWORD piece = 0;
                const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(read.size() - got, 1 << 20));
                if (ReadFile(handle, read.data() + got, wanted, &piece, nullptr) == FALSE || piece == 0) {
                    break;
                }
                got += piece;
            }
            if (got == read.size()) {
                bytes = std::move(read);
            }
        }
        CloseHandle(handle);
        return bytes;
    }

    std::vector<std::wstring> entries(const std::wstring& folder, std::size_t cap) const override {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileExW(long_form(folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE) {
            return names;
        }
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") {
                names.push_back(name);
            }
        } while (names.size() < cap && FindNextFileW(search, &found) != FALSE);
        FindClose(search);
        return names;
    }

    std::vector<std::wstring> registry_subkeys(const std::wstring& key, std::size_t cap) const override {
        std::vector<std::wstring> names;
        // The registry calls as KERNEL32 exports them from Windows 7 on and
        // under Wine, so that the check imports no other DLL.
        const auto open = system_function<decltype(&RegOpenKeyExW)>(L"kernel32.dll", "RegOpenKeyExW");
        const auto enumerate = system_function<decltype(&RegEnumKeyExW)>(L"kernel32.dll", "RegEnumKeyExW");
        const auto close = system_function<decltype(&RegCloseKey)>(L"kernel32.dll", "RegCloseKey");
        HKEY opened = nullptr;
        if (open == nullptr || enumerate == nullptr || close == nullptr ||
            open(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &opened) != ERROR_SUCCESS) {
            return names;
        }
        // A key's name holds at most 255 characters.
        wchar_t name[256];
        for (DWORD index = 0; names.size() < cap; ++index) {
            DWORD length = 256;
            const LONG result = enumerate(opened, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (result == ERROR_NO_MORE_ITEMS) {
                break;
            }
            if (result == ERROR_SUCCESS) {
                names.emplace_back(name, length);
            } else if (result != ERROR_MORE_DATA) {
                break;
            }
        }
        close(opened);
        return names;
    }
};

}  // namespace

const ReadOnlySource& this_system_source() {
    static const SystemSource source;
    return source;
}

}  // namespace check
