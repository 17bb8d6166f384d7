#include "check/platform/wine_overrides.h"

#include <windows.h>

#include <vector>

#include "check/platform/file_names.h"
#include "check/platform/system_folder.h"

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

// What separates the names of an entry and the modes of a setting, as
// Wine 8 reads them: "winmm dinput8=n b" names two DLLs, each native then
// builtin. Wine reads a '~' as a part of a word.
constexpr std::wstring_view kWordSeparators = L" ,\t";

// The words of `text` between separators, leaving out empty ones.
std::vector<std::wstring_view> words_of(std::wstring_view text) {
    std::vector<std::wstring_view> words;
    std::size_t start = text.find_first_not_of(kWordSeparators);
    while (start != std::wstring_view::npos) {
        const std::size_t end = text.find_first_of(kWordSeparators, start);
        words.push_back(text.substr(start, end == std::wstring_view::npos ? end : end - start));
        start = end == std::wstring_view::npos ? end : text.find_first_not_of(kWordSeparators, end);
    }
    return words;
}

// The name a setting gives a DLL by: without ".dll", in any case.
std::wstring_view setting_name(std::wstring_view name) {
    constexpr std::wstring_view kSuffix = L".dll";
    if (has_extension(name, kSuffix)) {
        name.remove_suffix(kSuffix.size());
    }
    return name;
}

bool has_folder(std::wstring_view name) {
    return name.find_first_of(L"\\/") != std::wstring_view::npos;
}

// The names by which Wine's settings may give the DLL at a path, in the
// order in which Wine 8 looks for them: its path (when it has a folder),
// then its name after a '*', then its bare name; each without ".dll".
std::vector<std::wstring> names_of(std::wstring_view dll_path) {
    std::vector<std::wstring> names;
    const std::wstring_view name = setting_name(name_part(dll_path));
    if (name.empty()) {
        return names;
    }
    if (has_folder(dll_path)) {
        names.emplace_back(setting_name(dll_path));
    }
    names.push_back(L"*" + std::wstring(name));
    names.emplace_back(name);
    return names;
}

// What an overrides string says of one of the names: the later of two
// entries that give it counts.
std::optional<WineLoadOrder> order_in(std::wstring_view overrides, std::wstring_view wanted) {
    std::optional<WineLoadOrder> order;
    for (const std::wstring_view entry : split(overrides, L';')) {
        const std::size_t equals = entry.find(L'=');
        if (equals == std::wstring_view::npos) {
            continue;
        }
        for (const std::wstring_view name : words_of(entry.substr(0, equals))) {
            if (same_name(setting_name(name), wanted)) {
                order = load_order_of(entry.substr(equals + 1));
            }
        }
    }
    return order;
}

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

// The modes that a value of the key HKCU\<key_path> gives, when there is
// such a value; the registry matches its name in any case.
std::optional<std::wstring> registry_modes(const std::wstring& key_path, const std::wstring& value_name) {
    const std::optional<RegistryCalls> calls = registry_calls();
    HKEY key = nullptr;
    if (!calls ||
        calls->open(HKEY_CURRENT_USER, key_path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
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

}  // namespace

bool running_under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool wine_has_own_dll(const std::wstring& folder, std::wstring_view dll_name) {
    if (folder.empty() || dll_name.empty() || has_folder(dll_name)) {
        return false;
    }
    return folder_holds_file(folder, dll_name);
}

WineLoadOrder load_order_of(std::wstring_view modes) {
    enum class Mode { none, native, builtin };
    Mode first = Mode::none;
    for (const std::wstring_view word : words_of(modes)) {
        // A word counts by its first letter alone: "nat" is native, and a
        // word of another letter is passed over.
        const wchar_t letter = word.front();
        const Mode mode = letter == L'n' || letter == L'N'   ? Mode::native
                          : letter == L'b' || letter == L'B' ? Mode::builtin
                                                             : Mode::none;
        if (mode == Mode::none) {
            continue;
        }
        // The second of the two modes ends the setting; the same mode
        // again changes nothing.
        if (first != Mode::none && mode != first) {
            return first == Mode::native ? WineLoadOrder::native_then_builtin : WineLoadOrder::builtin_first;
        }
        first = mode;
    }
    return first == Mode::native ? WineLoadOrder::native_only : WineLoadOrder::builtin_first;
}

std::optional<WineLoadOrder> load_order_in(std::wstring_view overrides, std::wstring_view dll_path) {
    for (const std::wstring& wanted : names_of(dll_path)) {
        if (const std::optional<WineLoadOrder> order = order_in(overrides, wanted)) {
            return order;
        }
    }
    return std::nullopt;
}

WineLoadOrder wine_load_order(std::wstring_view dll_path, std::wstring_view program) {
    const std::optional<std::wstring> overrides = environment_variable(L"WINEDLLOVERRIDES");
    std::vector<std::wstring> keys;
    if (!program.empty() && !has_folder(program)) {
        keys.push_back(L"Software\\Wine\\AppDefaults\\" + std::wstring(program) + L"\\DllOverrides");
    }
    keys.emplace_back(L"Software\\Wine\\DllOverrides");
    // Each of the DLL's names in turn, in every place: a '*' name in the
    // key for every program comes before the bare name in the environment.
    for (const std::wstring& wanted : names_of(dll_path)) {
        if (overrides) {
            if (const std::optional<WineLoadOrder> order = order_in(*overrides, wanted)) {
                return *order;
            }
        }
        for (const std::wstring& key : keys) {
            if (const std::optional<std::wstring> modes = registry_modes(key, wanted)) {
                return load_order_of(*modes);
            }
        }
    }
    return WineLoadOrder::builtin_first;
}

}  // namespace check
