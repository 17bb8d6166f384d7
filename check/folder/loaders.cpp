#include "check/folder/loaders.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "check/folder/folder_listing.h"
#include "check/platform/printable.h"
#include "check/platform/two_threads.h"
#include "check/program/imports.h"
#include "check/program/text_search.h"

namespace check {
namespace {

constexpr std::wstring_view kDllExtension = L".dll";

// Reads the whole file through `search`, stopping once it has found all.
void search_file(const ReadOnlyFile& file, TextSearch& search, std::uint8_t* buffer) {
    file.read_pieces(buffer, [&search](const std::uint8_t* bytes, std::size_t size) {
        search.feed(bytes, size);
        return !search.all_found();
    });
}

bool looks_for_asi_files(const ReadOnlyFile& file, std::uint8_t* buffer) {
    TextSearch search({{".asi", TextWord::Before::anything, TextWord::After::not_alnum}});
    search_file(file, search, buffer);
    return search.found(0);
}

enum class Kind : std::uint8_t { not_a_loader, loader, sixty_four_bit_loader };

Kind kind_of(const std::wstring& path, std::uint8_t* buffer) {
    ReadOnlyFile file;
    unsigned long error = 0;
    if (!file.open(path, error) || !looks_for_asi_files(file, buffer)) {
        return Kind::not_a_loader;
    }
    ProgramHeaders headers;
    return headers.read(file, true) == FileFault::sixty_four_bit ? Kind::sixty_four_bit_loader : Kind::loader;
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
    const std::vector<std::wstring> names = files_in(folder, kDllExtension);
    std::vector<Kind> kinds(names.size(), Kind::not_a_loader);
    // Searching a piece costs about what reading it does, so two threads
    // take the files in turn: one searches while the other reads. More
    // would not read faster, and would make a disk seek between files.
    std::atomic<std::size_t> next{0};
    auto take_files = [&] {
        std::vector<std::uint8_t> buffer(ReadOnlyFile::kPieceSize);
        for (std::size_t i; (i = next++) < names.size();) {
            kinds[i] = kind_of(path_in(folder, names[i]), buffer.data());
        }
    };
    run_on_two_threads(take_files);
    std::vector<Loader> loaders;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (kinds[i] != Kind::not_a_loader) {
            loaders.push_back({names[i], kinds[i] == Kind::sixty_four_bit_loader});
        }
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
        std::vector<std::uint8_t> buffer(ReadOnlyFile::kPieceSize);
        search_file(file, search, buffer.data());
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
