#include "check/folder/loaders.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "check/folder/loader_names.h"
#include "check/platform/folder_listing.h"
#include "check/platform/two_threads.h"
#include "check/program/program_headers.h"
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

// A large file is searched by several threads at once; smaller ones are
// taken whole, one file a thread. Reading and searching a piece cost about
// the same, so one thread alone on one huge file takes twice a plain read,
// and two still take a third more where the file is cached: one a
// processor, up to four, read it as fast as a plain read does. Each reads
// its parts through a handle of its own: the platform reads a handle for
// one caller at a time, and reads in order through its position about
// twice as fast as at offsets.
constexpr unsigned kMostSplitThreads = 4;
constexpr std::uint64_t kPartSize = kSplitPartSize;

// Which of `words` the file holds, searched by this thread alone.
std::vector<bool> words_in_file(const ReadOnlyFile& file, const std::vector<TextWord>& words,
                                std::uint8_t* buffer) {
    TextSearch search(words);
    search_file(file, search, buffer);
    std::vector<bool> found(words.size());
    for (std::size_t w = 0; w < words.size(); ++w) {
        found[w] = search.found(w);
    }
    return found;
}

// What the threads share while they search one file's parts.
struct SplitSearch {
    SplitSearch(const std::wstring& path_, const ReadOnlyFile& file_, const std::vector<TextWord>& words_)
        : path(path_),
          file(file_),
          words(words_),
          parts((file_.size() + kPartSize - 1) / kPartSize),
          found(words_.size(), false) {}

    const std::wstring& path;
    const ReadOnlyFile& file;  // opened at `path`, for the first thread
    const std::vector<TextWord>& words;
    std::uint64_t parts;
    std::atomic<std::uint64_t> next_part{0};
    std::atomic<bool> file_taken{false};
    std::mutex found_lock;
    std::vector<bool> found;
    std::size_t found_count = 0;
    std::atomic<bool> all_found{false};
};

// Searches one part through `file`, from the context before it to its end,
// and adds what it found.
void search_part(SplitSearch& shared, const ReadOnlyFile& file, std::uint64_t part, std::uint8_t* buffer) {
    TextSearch search(shared.words);
    const std::uint64_t start = part * kPartSize;
    const std::uint64_t end = std::min(file.size(), start + kPartSize);
    if (start != 0) {
        const std::size_t context = search.context();
        search.start_after(buffer, file.read_at(start - context, buffer, context));
    }
    std::uint64_t searched = start;
    file.read_pieces(start, end, buffer, [&](const std::uint8_t* bytes, std::size_t size) {
        search.feed(bytes, size);
        searched += size;
        return !search.all_found() && !shared.all_found;
    });
    // A read that fell short ends what can be known of the file there.
    const bool ends_file = end == file.size() || searched < end;
    const std::lock_guard<std::mutex> hold(shared.found_lock);
    for (std::size_t w = 0; w < shared.words.size(); ++w) {
        if (!shared.found[w] && (ends_file ? search.found(w) : search.found_before_end(w))) {
            shared.found[w] = true;
            ++shared.found_count;
        }
    }
    shared.all_found = shared.found_count == shared.words.size();
}

// Which of `words` the file at `path`, opened as `file`, holds, searched by
// several threads at once.
std::vector<bool> words_in_file_on_threads(const std::wstring& path, const ReadOnlyFile& file,
                                           const std::vector<TextWord>& words) {
    SplitSearch shared(path, file, words);
    auto take_parts = [&shared] {
        // The first thread to start reads through the file as opened, the
        // others open their own; one that cannot leaves the parts to them.
        ReadOnlyFile own;
        unsigned long error = 0;
        const ReadOnlyFile* reader = &shared.file;
        if (shared.file_taken.exchange(true)) {
            if (!own.open(shared.path, error) || own.size() != shared.file.size()) {
                return;
            }
            reader = &own;
        }
        std::vector<std::uint8_t> buffer(ReadOnlyFile::kPieceSize);
        for (std::uint64_t part; !shared.all_found && (part = shared.next_part++) < shared.parts;) {
            search_part(shared, *reader, part, buffer.data());
        }
    };
    run_on_threads(std::max(2U, std::min(kMostSplitThreads, processor_count())), take_parts);
    return shared.found;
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
// A file large enough to be split over threads is left for later by the
// threads that take files in turn (`split_later`). A DLL that another
// program holds cannot tell whether it is one, whatever its name: a game
// may import a loader by a name of its own (`held`).
struct Found {
    bool is_loader = false;
    Loader loader;
    LoaderWords words;
    bool left_for_later = false;
    bool held = false;
};

enum class LargeFile { split_later, split_now };

Found loader_at(const std::wstring& path, const std::wstring& name, std::uint8_t* buffer, LargeFile large) {
    ReadOnlyFile file;
    unsigned long error = 0;
    if (!file.open(path, error)) {
        Found held;
        held.held = held_by_another_program(error);
        return held;
    }
    const bool split = file.size() >= kSplitFileSize;
    if (split && large == LargeFile::split_later) {
        Found later;
        later.left_for_later = true;
        return later;
    }
    const auto search = [&](const std::vector<TextWord>& words) {
        return split ? words_in_file_on_threads(path, file, words) : words_in_file(file, words, buffer);
    };
    if (!search({kAsiWord})[0]) {
        return {};
    }
    const std::vector<bool> words = search(loader_words());
    ProgramHeaders headers;
    Found found;
    found.is_loader = true;
    found.loader = {name, headers.read(file, true) == FileFault::sixty_four_bit, {}};
    found.words = {words[kPlugins], words[kScripts], words[kUpdate], words[kRecursive], words[kSettings]};
    found.loader.reads_ansi_names = words[kNarrowAsi];
    found.loader.builds_ansi_paths = words[kNarrowAsiInFullPath];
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

}  // namespace

std::vector<Loader> loaders_in(const std::wstring& folder) {
    std::vector<std::wstring> held;
    return loaders_in(folder, held);
}

std::vector<Loader> loaders_in(const std::wstring& folder, std::vector<std::wstring>& held) {
    const std::vector<std::wstring> names = files_in(folder, kDllExtension);
    std::vector<Found> found(names.size());
    // Searching a piece costs about what reading it does, so two threads
    // take the files in turn: one searches while the other reads. More
    // would not read faster, and would make a disk seek between files.
    // The largest files come after, each split over threads of its own.
    std::atomic<std::size_t> next{0};
    auto take_files = [&] {
        std::vector<std::uint8_t> buffer(ReadOnlyFile::kPieceSize);
        for (std::size_t i; (i = next++) < names.size();) {
            found[i] = loader_at(path_in(folder, names[i]), names[i], buffer.data(), LargeFile::split_later);
        }
    };
    run_on_two_threads(take_files);
    // For a file that is no longer large enough to split when opened again.
    std::vector<std::uint8_t> buffer(ReadOnlyFile::kPieceSize);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (found[i].left_for_later) {
            found[i] = loader_at(path_in(folder, names[i]), names[i], buffer.data(), LargeFile::split_now);
        }
    }
    std::vector<Loader> loaders;
    for (std::size_t i = 0; i < names.size(); ++i) {
        Found& one = found[i];
        if (one.is_loader) {
            // Its settings files after the threads: they are few and small.
            one.loader.places = loader_places(folder, one.loader.name, one.words);
            loaders.push_back(std::move(one.loader));
        } else if (one.held) {
            held.push_back(names[i]);
        }
    }
    return loaders;
}

std::vector<LoaderReach> program_reach(const ReadOnlyFile& file, const std::vector<std::string>& imported,
                                       const std::vector<Loader>& loaders) {
    std::vector<LoaderReach> reach(loaders.size(), LoaderReach::does_not_name);
    if (loaders.empty()) {
        return reach;
    }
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

std::optional<std::vector<std::wstring>> imported_loader_names(const std::vector<std::string>& imported,
                                                               const std::vector<Loader>& loaders,
                                                               const std::vector<LoaderReach>& reach,
                                                               const std::vector<std::wstring>& held) {
    for (std::size_t i = 0; i < loaders.size() && i < reach.size(); ++i) {
        if (reach[i] == LoaderReach::imports && !loaders[i].sixty_four_bit) {
            return std::nullopt;
        }
    }
    // A DLL that another program holds may be a loader that it imports.
    for (const std::wstring& name : held) {
        if (imports(imported, name)) {
            return std::nullopt;
        }
    }
    std::vector<std::wstring> names;
    for (const std::wstring_view loader_name : kLoaderNames) {
        std::wstring name = std::wstring(loader_name) + std::wstring(kDllExtension);
        if (imports(imported, name)) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

}  // namespace check
