#include "check/folder/loaders.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <utility>

#include "check/folder/kind_places.h"
#include "check/folder/loader_kinds.h"
#include "check/folder/loader_names.h"
#include "check/platform/folder_listing.h"
#include "check/platform/two_threads.h"
#include "check/program/program_file.h"
#include "check/program/program_headers.h"
#include "check/program/text_search.h"
#include "check/program/version_resource.h"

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

// Every loader names the files it looks for, ".asi". Most DLLs of a folder
// are no loader, and the search for one word runs at about twice the speed
// of one for several, so the kinds' texts are looked for only in the files
// that hold it.
const TextWord kAsiWord{".asi", TextWord::Before::anything, TextWord::After::not_alnum};

// The texts that each kind of loader is known by, for a loader named
// `name`, as one search's words; `kind_words[k][t]` is the word of text t
// of kind k. A text that two kinds share is one word.
struct KindWords {
    std::vector<TextWord> words;
    std::vector<std::vector<std::size_t>> kind_words;
};

KindWords kind_words_for(const std::wstring& name) {
    KindWords all;
    for (const LoaderKind& kind : loader_kinds()) {
        std::vector<std::size_t>& indexes = all.kind_words.emplace_back();
        for (const KindText& text : kind.texts) {
            TextWord word{kind_text_for(text, name), TextWord::Before::anything, TextWord::After::anything,
                          text.narrow_only ? TextWord::Width::narrow : TextWord::Width::either};
            const auto same =
                std::find_if(all.words.begin(), all.words.end(), [&word](const TextWord& known) {
                    return known.lower == word.lower && known.width == word.width;
                });
            indexes.push_back(static_cast<std::size_t>(same - all.words.begin()));
            if (same == all.words.end()) {
                all.words.push_back(std::move(word));
            }
        }
    }
    return all;
}

// The names its version resource gives, read from a mapping of the file
// as an image resource, which runs nothing of it.
std::vector<std::wstring> version_names_of(const std::wstring& path) {
    ProgramFile module;
    if (module.open(path, true).fault != FileFault::none) {
        return {};
    }
    return version_of(module.mapping(), module.headers().mapped_size()).names;
}

// The loader that the file at `path` is, or none when `is_loader` is false.
// A DLL that another program holds cannot tell whether it is one, whatever
// its name: a game may import a loader by a name of its own (`held`).
struct Found {
    bool is_loader = false;
    Loader loader;
    bool held = false;
};

Found cannot_open(unsigned long error) {
    Found held;
    held.held = held_by_another_program(error);
    return held;
}

// The loader that `file`, at `path`, is: its kind from its version
// resource's names or from which of `kind_words` it holds.
Found loader_of(const ReadOnlyFile& file, const std::wstring& path, const std::wstring& name,
                const KindWords& kind_words, const std::vector<bool>& words) {
    std::vector<std::vector<bool>> found_texts;
    for (const std::vector<std::size_t>& indexes : kind_words.kind_words) {
        std::vector<bool>& texts = found_texts.emplace_back();
        for (const std::size_t index : indexes) {
            texts.push_back(words[index]);
        }
    }
    ProgramHeaders headers;
    Found found;
    found.is_loader = true;
    found.loader = {name, headers.read(file, true) == FileFault::sixty_four_bit, {}};
    found.loader.kind = kind_of(version_names_of(path), found_texts);
    if (found.loader.kind != nullptr) {
        found.loader.reads_ansi_names = found.loader.kind->ansi_names;
        found.loader.builds_ansi_paths = found.loader.kind->ansi_paths;
    }
    return found;
}

// A file searched whole by one thread.
Found loader_at(const std::wstring& path, const std::wstring& name, std::uint8_t* buffer) {
    ReadOnlyFile file;
    unsigned long error = 0;
    if (!file.open(path, error)) {
        return cannot_open(error);
    }
    if (!words_in_file(file, {kAsiWord}, buffer)[0]) {
        return {};
    }
    const KindWords kind_words = kind_words_for(name);
    return loader_of(file, path, name, kind_words, words_in_file(file, kind_words.words, buffer));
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

// One DLL of the folder and what its search has found so far. A huge one
// is searched twice over its parts, for ".asi" and then, when it holds
// that, for the words that tell its kind; what the parts found is gathered
// under `lock`, and the thread that ends the last part goes on from there.
struct LoaderSearch::Dll {
    std::wstring path;
    std::wstring name;
    std::uint64_t size;  // as listed: the parts cover it
    std::uint64_t parts = 0;
    Found found;
    KindWords kinds;  // the words of the second search

    std::mutex lock;
    bool kind_words = false;  // the second search
    std::vector<bool> words_found;
    std::size_t found_count = 0;
    std::atomic<bool> all_found{false};
    std::uint64_t parts_left = 0;
    bool opened_everywhere = true;
    unsigned long open_error = 0;

    const std::vector<TextWord>& words() const {
        static const std::vector<TextWord> asi_only{kAsiWord};
        return kind_words ? kinds.words : asi_only;
    }
    void start_search(bool kind) {
        kind_words = kind;
        if (kind && kinds.words.empty()) {
            kinds = kind_words_for(name);
        }
        words_found.assign(words().size(), false);
        found_count = 0;
        all_found = false;
        parts_left = parts;
    }
};

LoaderSearch::LoaderSearch(const std::wstring& folder, const std::vector<ListedFile>& dlls,
                           BeforePart before_part)
    : folder_(folder), before_part_(std::move(before_part)) {
    for (const ListedFile& listed : dlls) {
        auto dll = std::make_unique<Dll>();
        dll->path = path_in(folder, listed.name);
        dll->name = listed.name;
        dll->size = listed.size;
        if (listed.size >= kSplitFileSize) {
            dll->parts = (listed.size + kSplitPartSize - 1) / kSplitPartSize;
        }
        bytes_ += listed.size;
        dlls_.push_back(std::move(dll));
    }
}

LoaderSearch::~LoaderSearch() = default;

std::size_t LoaderSearch::tasks() const {
    std::size_t count = 0;
    for (const auto& dll : dlls_) {
        count += dll->parts == 0 ? 1 : static_cast<std::size_t>(dll->parts);
    }
    return count;
}

void LoaderSearch::add_tasks(FolderWork& work) {
    work_ = &work;
    // The largest first, so that no thread is left with a large file when
    // the others have done; name order among files of one size.
    std::vector<Dll*> order;
    for (const auto& dll : dlls_) {
        order.push_back(dll.get());
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Dll* a, const Dll* b) { return a->size > b->size; });
    for (Dll* dll : order) {
        if (dll->parts != 0) {
            dll->start_search(false);
            add_parts(*dll);
        } else {
            work.add(
                [dll](WorkerSpace& space) { dll->found = loader_at(dll->path, dll->name, space.buffer()); });
        }
    }
}

void LoaderSearch::add_parts(Dll& dll) {
    for (std::uint64_t part = 0; part < dll.parts; ++part) {
        work_->add([this, &dll, part](WorkerSpace& space) { search_part(dll, space, part); });
    }
}

// Searches one part through this thread's own handle, from the context
// before it to its end, and adds what it found.
void LoaderSearch::search_part(Dll& dll, WorkerSpace& space, std::uint64_t part) {
    unsigned long error = 0;
    const ReadOnlyFile* file = dll.all_found ? nullptr : space.file(dll.path, error);
    if (dll.all_found) {
        end_part(dll, space);
        return;
    }
    if (file == nullptr) {
        const std::lock_guard<std::mutex> hold(dll.lock);
        dll.opened_everywhere = false;
        dll.open_error = error;
    } else {
        if (before_part_) {
            before_part_(dll.path, part);
        }
        TextSearch search(dll.words());
        std::uint8_t* buffer = space.buffer();
        const std::uint64_t start = part * kSplitPartSize;
        const std::uint64_t end = std::min(dll.size, start + kSplitPartSize);
        if (start != 0) {
            const std::size_t context = search.context();
            search.start_after(buffer, file->read_at(start - context, buffer, context));
        }
        std::uint64_t searched = start;
        file->read_pieces(start, end, buffer, [&](const std::uint8_t* bytes, std::size_t size) {
            search.feed(bytes, size);
            searched += size;
            return !search.all_found() && !dll.all_found;
        });
        // A read that fell short ends what can be known of the file there:
        // another program cut it short since it was listed.
        const bool ends_file = end == dll.size || searched < end;
        const std::lock_guard<std::mutex> hold(dll.lock);
        for (std::size_t w = 0; w < dll.words_found.size(); ++w) {
            if (!dll.words_found[w] && (ends_file ? search.found(w) : search.found_before_end(w))) {
                dll.words_found[w] = true;
                ++dll.found_count;
            }
        }
        dll.all_found = dll.found_count == dll.words_found.size();
    }
    end_part(dll, space);
}

// Counts a part done; the thread that ends the last goes on with the
// file's second search, or its verdict.
void LoaderSearch::end_part(Dll& dll, WorkerSpace& space) {
    {
        const std::lock_guard<std::mutex> hold(dll.lock);
        if (--dll.parts_left != 0) {
            return;
        }
    }
    // Every part of this search is done: no other thread touches the file's
    // state until the next search starts.
    if (!dll.opened_everywhere) {
        dll.found = cannot_open(dll.open_error);
        return;
    }
    if (!dll.kind_words) {
        if (dll.words_found[0]) {
            dll.start_search(true);
            add_parts(dll);
        }
        return;
    }
    unsigned long error = 0;
    const ReadOnlyFile* file = space.file(dll.path, error);
    dll.found = file != nullptr ? loader_of(*file, dll.path, dll.name, dll.kinds, dll.words_found)
                                : cannot_open(error);
}

std::vector<Loader> LoaderSearch::loaders(std::vector<std::wstring>& held) {
    std::vector<Loader> loaders;
    std::vector<std::wstring> names;
    names.reserve(dlls_.size());
    for (const auto& dll : dlls_) {
        names.push_back(dll->name);
    }
    for (const auto& dll : dlls_) {
        Found& one = dll->found;
        if (one.is_loader) {
            // Its settings files after the threads: they are few and small;
            // its companion among the folder's DLLs.
            if (one.loader.kind != nullptr) {
                one.loader.places = kind_places(folder_, one.loader.name, *one.loader.kind, names);
            }
            loaders.push_back(std::move(one.loader));
        } else if (one.held) {
            held.push_back(dll->name);
        }
    }
    return loaders;
}

unsigned workers_for(unsigned processors, std::size_t tasks) {
    return static_cast<unsigned>(
        std::max<std::size_t>(1, std::min<std::size_t>(std::min(processors, kMostWorkers), tasks)));
}

std::vector<Loader> loaders_in(const std::wstring& folder) {
    std::vector<std::wstring> held;
    return loaders_in(folder, held);
}

std::vector<Loader> loaders_in(const std::wstring& folder, std::vector<std::wstring>& held,
                               BeforePart before_part) {
    LoaderSearch search(folder, files_with(list_folder(folder), kDllExtension), std::move(before_part));
    FolderWork work;
    search.add_tasks(work);
    work.run(workers_for(allowed_processors(), search.tasks()));
    return search.loaders(held);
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
