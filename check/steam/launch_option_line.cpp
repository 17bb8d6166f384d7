/*
 * Builds one launch option line from the loaders' names and the options the game already has. The
 * names become a single override entry, parse_launch_options tells where the words of the old text
 * stand, and options that hold %command% are then edited in just one place by those offsets. The
 * rest of them stays as typed, apart from blanks at the two ends.
 */
#include "check/steam/launch_option_line.h"

#include <algorithm>

#include "check/platform/file_names.h"
#include "check/steam/launch_options.h"

namespace check {
namespace {

constexpr std::wstring_view kVariable = L"WINEDLLOVERRIDES";

// The loaders' entry: their names without ".dll", in name order, once each.
std::wstring loaders_entry(const std::vector<std::wstring>& loader_names) {
    std::vector<std::wstring> names;
    for (const std::wstring& name : loader_names) {
        std::wstring stem = name;
        if (has_extension(stem, L".dll")) {
            stem.resize(stem.size() - 4);
        }
        // same_name decides what counts as listed already, and the first spelling met is the one
        // kept.
        const bool listed = std::any_of(names.begin(), names.end(), [&stem](const std::wstring& known) {
            return same_name(known, stem);
        });
        if (!stem.empty() && !listed) {
            names.push_back(stem);
        }
    }
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return name_before(a, b); });
    std::wstring entry;
    for (const std::wstring& name : names) {
        entry += (entry.empty() ? L"" : L",") + name;
    }
    return entry + L"=n,b";
}

// `value` in double quotes, as the shell reads it back.
std::wstring double_quoted(std::wstring_view value) {
    std::wstring quoted = L"\"";
    for (const wchar_t c : value) {
        // Inside double quotes the shell still acts on these four characters, so each gets a
        // backslash: a$b is written as "a\$b".
        if (c == L'"' || c == L'\\' || c == L'$' || c == L'`') {
            quoted += L'\\';
        }
        quoted += c;
    }
    return quoted + L"\"";
}

std::wstring assignment(std::wstring_view value) {
    return std::wstring(kVariable) + L"=" + double_quoted(value);
}

bool blank(std::wstring_view text) {
    return text.find_first_not_of(L" \t\r\n") == std::wstring_view::npos;
}

std::wstring_view trimmed(std::wstring_view text) {
    const std::size_t first = text.find_first_not_of(L" \t\r\n");
    const std::size_t last = text.find_last_not_of(L" \t\r\n");
    return first == std::wstring_view::npos ? std::wstring_view() : text.substr(first, last - first + 1);
}

}  // namespace

std::wstring combined_launch_option(const std::vector<std::wstring>& loader_names,
                                    std::wstring_view options) {
    const std::wstring entry = loaders_entry(loader_names);
    const ParsedOptions parsed = parse_launch_options(options);
    // Blank text parses as complete, so it is tested apart; the branch below would otherwise leave
    // a space at the end of the line.
    if (blank(options) || !parsed.complete) {
        return assignment(entry) + L" %command%";
    }
    const bool has_command = std::any_of(parsed.words.begin(), parsed.words.end(),
                                         [](const ShellWord& word) { return word.command; });
    if (!has_command) {
        // Steam puts options without %command% after the game's command.
        return assignment(entry) + L" %command% " + std::wstring(trimmed(options));
    }
    std::wstring line(options);
    if (const std::optional<std::size_t> index = prefix_assignment(parsed, kVariable)) {
        const ShellWord& word = parsed.words[*index];
        // The word's text has its quotes read already, so the entries are joined bare and
        // assignment() quotes them anew.
        std::wstring value = word.text.substr(word.equals + 1);
        if (!value.empty() && value.back() != L';') {
            value += L';';
        }
        line.replace(word.begin, word.end - word.begin, assignment(value + entry));
    } else {
        // In front of the simple command that starts the game, so that the
        // shell gives it to that command's environment.
        const std::size_t at = parsed.words[parsed.command_start].begin;
        // For cd x && A=1 %command% the command starts at word 3, A=1, which stands at offset 8,
        // so the new assignment lands between && and A=1.
        line.insert(at, assignment(entry) + L" ");
    }
    return std::wstring(trimmed(line));
}

}  // namespace check
