#include "check/platform/wine_settings.h"

#include <windows.h>

#include "check/platform/file_names.h"
#include "check/platform/system_folder.h"
#include "check/platform/system_function.h"

namespace check {
namespace {

static_assert(kRegistryText == REG_SZ && kRegistryExpandableText == REG_EXPAND_SZ &&
              kRegistryBinary == REG_BINARY && kRegistryTexts == REG_MULTI_SZ);

// The value of this process's environment variable `name`, whole: the
// platform's call for one variable gives none of 32,768 characters or
// more, which Wine reads all the same, so the whole block is searched.
std::optional<std::wstring> environment_variable(std::wstring_view name) {
    wchar_t* const block = GetEnvironmentStringsW();
    if (block == nullptr) {
        return std::nullopt;
    }
    std::optional<std::wstring> value;
    // The block holds "NAME=value" strings, each ending in a zero, and an
    // empty one after the last.
    for (const wchar_t* entry = block; *entry != L'\0';) {
        const std::wstring_view text(entry);
        // Entries such as "=C:=C:\" begin with '=', which names none.
        const std::size_t equals = text.find(L'=', 1);
        if (equals != std::wstring_view::npos && same_name(text.substr(0, equals), name)) {
            value = std::wstring(text.substr(equals + 1));
            break;
        }
        entry += text.size() + 1;
    }
    FreeEnvironmentStringsW(block);
    return value;
}

// The registry calls, as KERNEL32 exports them from Windows 7 on and under
// Wine. Taken from there at run time, they add no DLL to the ones the
// check imports and loads; where KERNEL32 lacks them, there is no Wine
// registry to read either.
struct RegistryCalls {
    decltype(&RegOpenKeyExW) open;
    decltype(&RegQueryValueExW) query;
    decltype(&RegCloseKey) close;
};

std::optional<RegistryCalls> registry_calls() {
    const RegistryCalls calls{
        system_function<decltype(&RegOpenKeyExW)>(L"kernel32.dll", "RegOpenKeyExW"),
        system_function<decltype(&RegQueryValueExW)>(L"kernel32.dll", "RegQueryValueExW"),
        system_function<decltype(&RegCloseKey)>(L"kernel32.dll", "RegCloseKey")};
    if (calls.open == nullptr || calls.query == nullptr || calls.close == nullptr) {
        return std::nullopt;
    }
    return calls;
}

// A value's type and bytes, whole: read again with more room for as long
// as it grows between the call that sizes it and the one that reads it.
std::optional<RawRegistryValue> read_value(const RegistryCalls& calls, HKEY key, const std::wstring& name) {
    DWORD type = 0;
    DWORD size = 0;
    if (calls.query(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    for (;;) {
        RawRegistryValue value;
        value.bytes.resize(size);
        DWORD got = size;
        const LONG result = calls.query(key, name.c_str(), nullptr, &type, value.bytes.data(), &got);
        if (result == ERROR_MORE_DATA && got > size) {
            size = got;
            continue;
        }
        if (result != ERROR_SUCCESS) {
            return std::nullopt;
        }
        value.type = type;
        value.bytes.resize(got);
        return value;
    }
}

class ThisSystemWineSettings : public WineSettingsSource {
public:
    std::optional<std::wstring> dll_overrides() const override {
        return environment_variable(L"WINEDLLOVERRIDES");
    }

    std::optional<RawRegistryValue> user_value(const std::wstring& key_path,
                                               const std::wstring& value_name) const override {
        const std::optional<RegistryCalls> calls = registry_calls();
        HKEY key = nullptr;
        if (!calls ||
            calls->open(HKEY_CURRENT_USER, key_path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        std::optional<RawRegistryValue> value = read_value(*calls, key, value_name);
        calls->close(key);
        return value;
    }

    bool system_folder_holds_file(std::wstring_view name) const override {
        return folder_holds_file(system_folder(), name);
    }
};

}  // namespace

bool running_under_wine() {
    return system_function<FARPROC>(L"ntdll.dll", "wine_get_version") != nullptr;
}

const WineSettingsSource& this_system_wine_settings() {
    static const ThisSystemWineSettings settings;
    return settings;
}

}  // namespace check
