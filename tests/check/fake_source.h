#pragma once

// A system made up for the check's readings of Steam's and Proton's files:
// its environment, files, folders and registry keys, given by the test. Paths
// compare as Windows compares them, in any case.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "check/platform/read_only_source.h"

class FakeSource final : public check::ReadOnlySource {
public:
    void set_variable(const std::wstring& name, const std::wstring& value) { variables_[name] = value; }
    void add_file(const std::wstring& path, std::string bytes);
    void remove_file(const std::wstring& path);
    void add_folder(const std::wstring& path) { folders_.push_back(path); }
    void set_subkeys(const std::wstring& key, std::vector<std::wstring> names) {
        keys_[key] = std::move(names);
    }

    std::optional<std::wstring> variable(const std::wstring& name) const override;
    std::optional<std::string> file(const std::wstring& path, std::size_t cap) const override;
    std::vector<std::wstring> entries(const std::wstring& folder, std::size_t cap) const override;
    std::vector<std::wstring> registry_subkeys(const std::wstring& key, std::size_t cap) const override;

    // The paths of the files read, in order, for tests of what is read.
    const std::vector<std::wstring>& reads() const { return reads_; }

private:
    std::map<std::wstring, std::wstring> variables_;
    std::vector<std::pair<std::wstring, std::string>> files_;
    std::vector<std::wstring> folders_;
    std::map<std::wstring, std::vector<std::wstring>> keys_;
    mutable std::vector<std::wstring> reads_;
};
