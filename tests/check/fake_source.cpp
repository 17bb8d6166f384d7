/*
 * Answers queries about an environment, files, folders and registry keys from lists that a test
 * fills beforehand. Folders need no entry of their own while a file lies below them, since
 * entries() derives names from the paths of files and added folders alike. Lookups are const, yet
 * file() also logs to the mutable reads_.
 */
#include "tests/check/fake_source.h"

#include <algorithm>

#include "check/platform/file_names.h"

namespace {

// The name of the entry directly in `folder` on the way to `path`, when
// `path` lies inside `folder`.
std::optional<std::wstring> entry_toward(const std::wstring& folder, const std::wstring& path) {
    // The closing backslash keeps C:\Game2\a.asi from counting as inside C:\Game.
    const std::wstring start = folder + L"\\";
    if (path.size() <= start.size() || !check::same_name(path.substr(0, start.size()), start)) {
        return std::nullopt;
    }
    const std::wstring rest = path.substr(start.size());
    // Without a further backslash find gives npos, and substr then takes the whole rest:
    // plugins\a.asi gives plugins, a.asi itself.
    return rest.substr(0, rest.find(L'\\'));
}

}  // namespace

void FakeSource::add_file(const std::wstring& path, std::string bytes) {
    // Keeps one entry per path, so a second add replaces the bytes.
    remove_file(path);
    files_.emplace_back(path, std::move(bytes));
}

void FakeSource::remove_file(const std::wstring& path) {
    files_.erase(std::remove_if(files_.begin(), files_.end(),
                                [&path](const auto& file) { return check::same_name(file.first, path); }),
                 files_.end());
}

std::optional<std::wstring> FakeSource::variable(const std::wstring& name) const {
    // Walked, as the map's own find would miss a name in another case.
    for (const auto& [known, value] : variables_) {
        if (check::same_name(known, name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> FakeSource::file(const std::wstring& path, std::size_t cap) const {
    // Logged before the lookup, so paths that are not found count as well.
    reads_.push_back(path);
    for (const auto& [known, bytes] : files_) {
        if (check::same_name(known, path)) {
            // A file above the cap gives nothing, not its first bytes.
            return bytes.size() <= cap ? std::optional<std::string>(bytes) : std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<std::wstring> FakeSource::entries(const std::wstring& folder, std::size_t cap) const {
    std::vector<std::wstring> names;
    auto add = [&](const std::wstring& path) {
        const std::optional<std::wstring> name = entry_toward(folder, path);
        if (name && names.size() < cap &&
            std::none_of(names.begin(), names.end(),
                         [&name](const std::wstring& known) { return check::same_name(known, *name); })) {
            names.push_back(*name);
        }
    };
    for (const auto& file : files_) {
        add(file.first);
    }
    std::for_each(folders_.begin(), folders_.end(), add);
    // A listing comes in no set order: the last first here.
    std::reverse(names.begin(), names.end());
    return names;
}

std::vector<std::wstring> FakeSource::registry_subkeys(const std::wstring& key, std::size_t cap) const {
    for (const auto& [known, names] : keys_) {
        if (check::same_name(known, key)) {
            // The smaller count keeps the end iterator within the names.
            return {names.begin(), names.begin() + static_cast<std::ptrdiff_t>(std::min(cap, names.size()))};
        }
    }
    return {};
}
