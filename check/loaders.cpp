#include "loaders.h"

#include <algorithm>
#include <string_view>

#include "folder_listing.h"
#include "imports.h"
#include "printable.h"
#include "text_search.h"

namespace check {
namespace {

constexpr std::wstring_view kDllExtension = L".dll";

// Reads the whole file through `search`, stopping once it has found all.
void search_file(const ReadOnlyFile& file, TextSearch& search) {
    file.read_pieces([&search](const std::uint8_t* bytes, std::size_t size) {
        search.feed(bytes, size);
        return !search.all_found();
    });
}

bool looks_for_asi_files(const ReadOnlyFile& file) {
    TextSearch search({{".asi", TextWord::Before::anything, TextWord::After::not_alnum}});
    search_file(file, search);
    return search.found(0);
}

// `name` in lowercase ASCII; false for a name with other characters, which
// no narrow text of a program could spell alike on every system.
bool ascii_lower(std::wstring_view name, std::string& lower) {
    lower.clear();
    for (const wchar_t c : name) {
        if (c >= 0x80) {
            return false;
        }
        lower += static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
    }
    return true;
}

bool imports(const std::vector<std::string>& imported, std::wstring_view loader) {
    return std::any_of(imported.begin(), imported.end(), [loader](const std::string& name) {
        // The platform's loader adds ".dll" to an import named without an
        // extension.
        const std::wstring wide(name.begin(), name.end());
        return same_name(wide, loader) || same_name(wide + std::wstring(kDllExtension), loader);
    });
}

enum class Reach { imports, names, does_not_name };

constexpr const wchar_t* kReachTexts[] = {
    L", which this program imports",
    L", which this program names and may load while it runs",
    L", which this program does not name; it may still load through another DLL",
};

}  // namespace

std::vector<Loader> loaders_in(const std::wstring& folder) {
    std::vector<Loader> loaders;
    for (const std::wstring& name : files_in(folder, kDllExtension)) {
        ReadOnlyFile file;
        unsigned long error = 0;
        if (!file.open(path_in(folder, name), error) || !looks_for_asi_files(file)) {
            continue;
        }
        ProgramHeaders headers;
        loaders.push_back({name, headers.read(file, true) == FileFault::sixty_four_bit});
    }
    return loaders;
}

std::vector<std::wstring> program_loader_lines(const ReadOnlyFile& file, const ProgramHeaders& headers,
                                               const std::vector<Loader>& loaders) {
    if (loaders.empty()) {
        return {L"  loader: none in this folder"};
    }
    const std::vector<std::string> imported = imported_dlls(file, headers);
    std::vector<Reach> reach(loaders.size(), Reach::does_not_name);
    // A program that loads a DLL while it runs names it: with ".dll", or
    // without it as a zero-ended text, never as the end of a longer name.
    std::vector<TextWord> words;
    std::vector<std::size_t> word_loader;
    for (std::size_t i = 0; i < loaders.size(); ++i) {
        std::string name;
        if (imports(imported, loaders[i].name)) {
            reach[i] = Reach::imports;
        } else if (ascii_lower(loaders[i].name, name)) {
            const std::string stem = name.substr(0, name.size() - kDllExtension.size());
            words.push_back({name, TextWord::Before::not_name_char, TextWord::After::anything});
            words.push_back({stem, TextWord::Before::not_name_char, TextWord::After::terminator});
            word_loader.insert(word_loader.end(), 2, i);
        }
    }
    if (!words.empty()) {
        TextSearch search(words);
        search_file(file, search);
        for (std::size_t w = 0; w < words.size(); ++w) {
            if (search.found(w)) {
                reach[word_loader[w]] = Reach::names;
            }
        }
    }
    std::vector<std::wstring> lines;
    for (std::size_t i = 0; i < loaders.size(); ++i) {
        lines.push_back(L"  loader: " + printable(loaders[i].name) + kReachTexts[static_cast<int>(reach[i])]);
    }
    return lines;
}

}  // namespace check
