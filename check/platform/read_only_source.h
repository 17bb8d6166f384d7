#pragma once

// What the check reads of the system about a game's other settings (its
// Steam library, Proton's prefix), through one interface that the tests
// stand in for: this process's environment, whole files up to a size, a
// folder's entries and the subkeys of a registry key. Nothing here writes
// anything, or opens a file for writing.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace check {

class ReadOnlySource {
public:
    virtual ~ReadOnlySource() = default;

    // This process's environment variable `name`, when it is set.
    virtual std::optional<std::wstring> variable(const std::wstring& name) const = 0;
    // The bytes of the file at `path`, a full path, when it is a file that
    // can be read whole and holds at most `cap` bytes.
    virtual std::optional<std::string> file(const std::wstring& path, std::size_t cap) const = 0;
    // The names of the files and folders directly in `folder`, at most
    // `cap` of them, in no set order.
    virtual std::vector<std::wstring> entries(const std::wstring& folder, std::size_t cap) const = 0;
    // The names of the subkeys of HKEY_CURRENT_USER\<key>, at most `cap`.
    virtual std::vector<std::wstring> registry_subkeys(const std::wstring& key, std::size_t cap) const = 0;
};

// The system this process runs on.
const ReadOnlySource& this_system_source();

}  // namespace check
