#include "check/platform/wine_overrides.h"

#include <windows.h>

#include <vector>

#include "check/platform/file_names.h"

namespace check {
namespace {

std::vector<std::wstring_view> split(std::wstring_view text, wchar_t separator) {
    std::vector<std::wstring_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::wstring_view::npos ? end : end - start));
        if (end == std::wstring_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::wstring_view trimmed(std::wstring_view text) {
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// The name a setting gives a DLL by: without ".dll", in any case.
std::wstring_view setting_name(std::wstring_view name) {
    name = trimmed(name);
    constexpr std::wstring_view kSuffix = L".dll";
    if (has_extension(name, kSuffix)) {
        name.remove_suffix(kSuffix.size());
    }
    return name;
}

// The setting name of the DLL a path names: its file's. A setting that
// names a path is one for the DLL at that path only.
std::wstring_view file_setting_name(std::wstring_view path) {
    return setting_name(name_part(path));
}

std::optional<std::wstring> environment_variable(const wchar_t* name) {
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(length);
    }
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

template <typename Function>
Function kernel32_function(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

std::optional<RegistryCalls> registry_calls() {
    const RegistryCalls calls{kernel32_function<decltype(&RegOpenKeyExW)>("RegOpenKeyExW"),
                              kernel32_function<decltype(&RegQueryValueExW)>("RegQueryValueExW"),
                              kernel32_function<decltype(&RegCloseKey)>("RegCloseKey")};
    if (calls.open == nullptr || calls.query == nullptr || calls.close == nullptr) {
        return std::nullopt;
    }
    return calls;
}

// The modes that a value of HKCU\Software\Wine\DllOverrides gives, when
// there is such a value; the registry matches its name in any case.
std::optional<std::wstring> registry_modes(const std::wstring& value_name) {
    const std::optional<RegistryCalls> calls = registry_calls();
    HKEY key = nullptr;
    if (!calls || calls->open(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", 0, KEY_QUERY_VALUE, &key) !=
                      ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::optional<std::wstring> modes;
    DWORD type = 0;
    DWORD size = 0;
    if (calls->query(key, value_name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // Room for a terminator that the value may lack.
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        const std::size_t room = text.size() * sizeof(wchar_t);
        size = static_cast<DWORD>(room);
        if (calls->query(key, value_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size) == ERROR_SUCCESS) {
            text.resize(std::wstring_view(text.c_str()).size());
            modes = text;
        }
    }
    calls->close(key);
    return modes;
}

// Whether a list of load modes (`n,b`, `builtin`, none...) starts with
// native. Only the first mode counts: the others are what Wine tries when
// the first finds no DLL.
bool modes_start_native(std::wstring_view modes) {
    for (const std::wstring_view mode : split(modes, L',')) {
        const std::wstring_view name = trimmed(mode);
        if (!name.empty()) {
            return same_name(name, L"n") || same_name(name, L"native");
        }
    }
    return false;
}

}  // namespace

bool running_under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::optional<bool> native_first_in(std::wstring_view overrides, std::wstring_view dll_name) {
    const std::wstring_view wanted = file_setting_name(dll_name);
    std::optional<bool> native_first;
    for (const std::wstring_view entry : split(overrides, L';')) {
        const std::size_t equals = entry.find(L'=');
        if (equals == std::wstring_view::npos) {
            continue;
        }
        for (const std::wstring_view name : split(entry.substr(0, equals), L',')) {
            if (!wanted.empty() && same_name(setting_name(name), wanted)) {
                native_first = modes_start_native(entry.substr(equals + 1));
            }
        }
    }
    return native_first;
}

bool set_native_first(const std::wstring& dll_name) {
    if (const std::optional<std::wstring> overrides = environment_variable(L"WINEDLLOVERRIDES")) {
        if (const std::optional<bool> native_first = native_first_in(*overrides, dll_name)) {
            return *native_first;
        }
    }
    const std::wstring name(file_setting_name(dll_name));
    if (name.empty()) {
        return false;
    }
    for (const std::wstring& value_name : {name, L"*" + name}) {
        if (const std::optional<std::wstring> modes = registry_modes(value_name)) {
            return modes_start_native(*modes);
        }
    }
    return false;
}

}  // namespace check
