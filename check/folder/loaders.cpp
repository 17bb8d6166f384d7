#include "check/folder/loaders.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "check/folder/folder_listing.h"
#include "check/folder/loader_names.h"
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

// Every loader names the files it looks for, ".asi". Most DLLs of a folder
// are no loader, and the search for one word runs at about twice the speed
// of one for several, so the subfolders' names are looked for only in the
// files that hold it.
const TextWord kAsiWord{".asi", TextWord::Before::anything, TextWord::After::not_alnum};

// The words that tell where a loader looks and how it reads names. The
// subfolders' names that loaders build their search paths from, and the
// names of their settings, are words of their own: "myscripts" and
// "scripts2" name other folders, and "load_plugins" names a function, as a
// program's own symbols and exports do, not a folder.
enum LoaderWord : std::size_t {
    kPlugins,
    kScripts,
    kUpdate,
    kRecursive,
    kSettings,
    kNarrowAsi,
    kNarrowAsiInFullPath
};

const std::vector<TextWord>& loader_words() {
    using Before = TextWord::Before;
    using After = TextWord::After;
    static const std::vector<TextWord> words{
        {"plugins", Before::not_name_char, After::not_name_char},
        {"scripts", Before::not_name_char, After::not_name_char},
        {"update", Before::not_name_char, After::not_name_char},
        {"loadrecursively", Before::not_name_char, After::not_name_char},
        {"globalsets", Before::not_name_char, After::not_name_char},
        {".asi", Before::anything, After::not_alnum, TextWord::Width::narrow},
        {".asi", Before::anything, After::not_alnum, TextWord::Width::narrow, ".\\*"},
    };
    return words;
}

// The loader that the file at `path` is, or none when `is_loader` is false.
struct Found {
    bool is_loader = false;
    Loader loader;
    LoaderWords words;
};

Found loader_at(const std::wstring& path, const std::wstring& name, std::uint8_t* buffer) {
    ReadOnlyFile file;
    unsigned long error = 0;
    if (!file.open(path, error)) {
        return {};
    }
    TextSearch asi({kAsiWord});
    search_file(file, asi, buffer);
    if (!asi.found(0)) {
        return {};
    }
    TextSearch words(loader_words());
    search_file(file, words, buffer);
    ProgramHeaders headers;
    Found found{true,
                {name, headers.read(file, true) == FileFault::sixty_four_bit, {}},
                {words.found(kPlugins), words.found(kScripts), words.found(kUpdate), words.found(kRecursive),
                 words.found(kSettings)}};
    found.loader.reads_ansi_names = words.found(kNarrowAsi);
    found.loader.builds_ansi_paths = words.found(kNarrowAsiInFullPath);
    return found;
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

constexpr const wchar_t* kReachTexts[] = {
    L", which this program imports",
    L", which this program names and may load while it runs",
    L", which this program does not name; it may still load through another DLL",
};

}  // namespace

std::vector<Loader> loaders_in(const std::wstring& folder) {
    const std::vector<std::wstring> names = files_in(folder, kDllExtension);
    std::vector<Found> found(names.size());
    // Searching a piece costs about what reading it does, so two threads
    // take the files in turn: one searches while the other reads. More
    // would not read faster, and would make a disk seek between files.
    std::atomic<std::size_t> next{0};
    auto take_files = [&] {
        std::vector<std::uint8_t> buffer(ReadOnlyFile::kPieceSize);
        for (std::size_t i; (i = next++) < names.size();) {
            found[i] = loader_at(path_in(folder, names[i]), names[i], buffer.data());
        }
    };
    run_on_two_threads(take_files);
    std::vector<Loader> loaders;
    for (Found& one : found) {
        if (one.is_loader) {
            // Its settings files after the threads: they are few and small.
            one.loader.places = loader_places(folder, one.loader.name, one.words);
            loaders.push_back(std::move(one.loader));
        }
    }
    return loaders;
}

std::vector<LoaderReach> program_reach(const ReadOnlyFile& file, const ProgramHeaders& headers,
                                       const std::vector<Loader>& loaders) {
    std::vector<LoaderReach> reach(loaders.size(), LoaderReach::does_not_name);
    if (loaders.empty()) {
        return reach;
    }
    const std::vector<std::string> imported = imported_dlls(file, headers);
    // A program that loads a DLL while it runs names it: with ".dll", or
    // without it as a zero-ended text, never as the end of a longer name.
    std::vector<TextWord> words;
    std::vector<std::size_t> word_loader;
    for (std::size_t i = 0; i < loaders.size(); ++i) {
        std::string name;
        if (imports(imported, loaders[i].name)) {
            reach[i] = LoaderReach::imports;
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
                reach[word_loader[w]] = LoaderReach::names;
            }
        }
    }
    return reach;
}

std::vector<std::wstring> program_loader_lines(const std::vector<Loader>& loaders,
                                               const std::vector<LoaderReach>& reach) {
    if (loaders.empty()) {
        return {L"  loader: none in this folder"};
    }
    std::vector<std::wstring> lines;
    for (std::size_t i = 0; i < loaders.size(); ++i) {
        std::wstring line =
            L"  loader: " + printable(loaders[i].name) + kReachTexts[static_cast<int>(reach[i])];
        // A program cannot start with a DLL it imports that the platform
        // cannot load into it.
        if (reach[i] == LoaderReach::imports && loaders[i].sixty_four_bit) {
            line += L"; as a 64-bit DLL it keeps this program from starting";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::wstring> imported_loader_names_lines(const ReadOnlyFile& file, const ProgramHeaders& headers,
                                                      const std::vector<Loader>& loaders,
                                                      const std::vector<LoaderReach>& reach) {
    for (std::size_t i = 0; i < loaders.size() && i < reach.size(); ++i) {
        if (reach[i] == LoaderReach::imports && !loaders[i].sixty_four_bit) {
            return {};
        }
    }
    const std::vector<std::string> imported = imported_dlls(file, headers);
    std::wstring names;
    for (const std::wstring_view loader_name : kLoaderNames) {
        const std::wstring name = std::wstring(loader_name) + std::wstring(kDllExtension);
        if (imports(imported, name)) {
            names += (names.empty() ? L"" : L", ") + name;
        }
    }
    return {L"  loader names it imports: " + (names.empty() ? std::wstring(L"none") : names)};
}

}  // namespace check
