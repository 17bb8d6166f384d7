#pragma once

// What Wine decides a DLL's load order from, read raw: this process's
// WINEDLLOVERRIDES, the values of Wine's keys in the registry, and the
// DLLs Wine lays out in the system folder. How Wine reads them is the
// check's own code above the platform (check/wine/), which takes them
// through this interface, so that tests can give settings of their own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace check {

// This process runs under Wine: its ntdll.dll exports wine_get_version.
bool running_under_wine();

// A registry value as it is stored: its type (REG_SZ, REG_BINARY...) and
// all of its bytes.
struct RawRegistryValue {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> bytes;
};

// The registry's value types that the check's tests give.
constexpr std::uint32_t kRegistryText = 1;            // REG_SZ
constexpr std::uint32_t kRegistryExpandableText = 2;  // REG_EXPAND_SZ
constexpr std::uint32_t kRegistryBinary = 3;          // REG_BINARY
constexpr std::uint32_t kRegistryTexts = 7;           // REG_MULTI_SZ

class WineSettingsSource {
public:
    virtual ~WineSettingsSource() = default;

    // This process's WINEDLLOVERRIDES, whole at any length; nullopt when it
    // is not set.
    virtual std::optional<std::wstring> dll_overrides() const = 0;

    // The value `value_name` of the key HKEY_CURRENT_USER\<key_path>, the
    // name matched in any case, as the registry does; nullopt when there is
    // none.
    virtual std::optional<RawRegistryValue> user_value(const std::wstring& key_path,
                                                       const std::wstring& value_name) const = 0;

    // Whether the system folder holds a file (not a folder) named `name`,
    // a bare file name.
    virtual bool system_folder_holds_file(std::wstring_view name) const = 0;
};

// This system's: this process's environment, its user's registry and its
// system folder.
const WineSettingsSource& this_system_wine_settings();

}  // namespace check
