#include "check/wine/wine_overrides.h"

#include <algorithm>
#include <cstring>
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

// What Wine 8 reads of a registry value: it asks for the value into a
// buffer of 80 bytes, of which a header of 12 takes the first, so that a
// value of more than 68 bytes (a text of 34 characters or more with its
// zero) is not read at all, as if it were not there. What it reads it takes
// as text whatever the value's type, up to its first zero.
constexpr std::size_t kValueBuffer = 80;
constexpr std::size_t kValueHeader = 12;

}  // namespace

std::optional<std::wstring> modes_in_value(const RawRegistryValue& value) {
    if (value.bytes.size() > kValueBuffer - kValueHeader) {
        return std::nullopt;
    }
    std::wstring text(value.bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), value.bytes.data(), text.size() * sizeof(wchar_t));
    text.resize(std::min(text.find(L'\0'), text.size()));
    return text;
}

bool wine_has_own_dll(const WineSettingsSource& settings, std::wstring_view dll_name) {
    return !dll_name.empty() && !has_folder(dll_name) && settings.system_folder_holds_file(dll_name);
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
    // No mode at all, as in an empty setting, disables the DLL.
    return first == Mode::native    ? WineLoadOrder::native_only
           : first == Mode::builtin ? WineLoadOrder::builtin_first
                                    : WineLoadOrder::disabled;
}

std::optional<WineLoadOrder> load_order_in(std::wstring_view overrides, std::wstring_view dll_path) {
    for (const std::wstring& wanted : names_of(dll_path)) {
        if (const std::optional<WineLoadOrder> order = order_in(overrides, wanted)) {
            return order;
        }
    }
    return std::nullopt;
}

WineLoadOrder wine_load_order(std::wstring_view dll_path, std::wstring_view program,
                              const WineSettingsSource& settings) {
    const std::optional<std::wstring> overrides = settings.dll_overrides();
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
            const std::optional<RawRegistryValue> value = settings.user_value(key, wanted);
            if (const std::optional<std::wstring> modes = value ? modes_in_value(*value) : std::nullopt) {
                return load_order_of(*modes);
            }
        }
    }
    return WineLoadOrder::builtin_first;
}

}  // namespace check
