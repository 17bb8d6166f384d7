// A DLL large enough that several threads search it at once, each a part
// at a time: a word that straddles two parts is found, and a part's edge
// is never taken for the file's, where a word's neighbour decides it, nor
// a kind's text cut at a seam for the whole text; the
// file's last part, shorter than the others, is searched too; a file that
// another program cuts short while it is read ends where it now ends; and
// with one processor allowed, one thread does it all. Also how many threads
// a folder's work takes.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "check/folder/loaders.h"
#include "check/platform/two_threads.h"
#include "tests/check/scratch_folder.h"

namespace {

constexpr std::size_t kFileSize = 100 * 1024 * 1024;
static_assert(kFileSize >= check::kSplitFileSize, "the file is split over threads");
static_assert(kFileSize % check::kSplitPartSize != 0, "the last part is shorter than the others");
// The seam before the last part, the shorter one.
constexpr std::size_t kLastSeam = kFileSize / check::kSplitPartSize;
static_assert(kLastSeam >= 6, "the cases' seams lie in the file");

// The offset of the seam between the `n`th part and the next.
constexpr std::size_t seam(std::size_t n) {
    return static_cast<std::size_t>(n * check::kSplitPartSize);
}

// Text placed in the file: `text` so that its first `before_seam` bytes
// end just before `seam`.
struct Placed {
    std::size_t seam;
    std::size_t before_seam;
    std::string text;
};

struct HugeCase {
    const char* name;
    std::vector<Placed> texts;
    bool is_loader;
    bool looks_in_plugins;
    bool looks_in_scripts;
    bool reads_ansi_names = false;  // known as a kind that does: one of no known kind reads none
};

std::string wide(const std::string& narrow) {
    std::string units;
    for (const char c : narrow) {
        units += c;
        units += '\0';
    }
    return units;
}

// Texts one after another, each ended by a zero.
std::string zero_ended(std::initializer_list<std::string> texts) {
    std::string all;
    for (const std::string& text : texts) {
        all += text;
        all += '\0';
    }
    return all;
}

// The texts of the small loader of the working folder and its plugins
// and scripts folders, and of the wide one of the program's plugins folder
// only.
std::string small_loader_texts() {
    return zero_ended({"\\*.asi", "Simple ASI Loader", "plugins", "scripts", "Failed to load module: %1"});
}

std::string plugins_only_texts() {
    return zero_ended({"ASI LOADER ERROR", "Cannot load plugin\n%s", "plugins\\", "*.asi",
                       "Cannot get module handle of your exe."});
}

const HugeCase kCases[] = {
    {"a word across the first seam", {{seam(1), 4, " *.asi "}}, true, false, false},
    {"a word across a later seam", {{seam(kLastSeam - 1), 5, " *.asi "}}, true, false, false},
    {"a word across the seam before the last, shorter part",
     {{seam(kLastSeam), 3, " *.asi "}},
     true,
     false,
     false},
    {"a loader whose only texts lie in the last, shorter part",
     {{kFileSize - 160, 0, small_loader_texts()}},
     true,
     true,
     true,
     true},
    {"a wide-names loader whose only texts lie in the last, shorter part",
     {{kFileSize - 200, 0, wide(plugins_only_texts())}},
     true,
     true,
     false},
    {"a wide word across a seam at an odd offset",
     {{seam(3), 7, wide(" *.asi ")}},
     true,
     false,
     false,
     false},
    {"a word whose letter after it starts the next part", {{seam(2), 6, " *.asix"}}, false, false, false},
    {"a kind's texts across seams",
     {{seam(0) + 4096, 0, std::string("\\*.asi") + '\0'},
      {seam(1), 6, "Simple ASI Loader"},
      {seam(2), 10, "Failed to load module: %1"},
      {seam(3), 3, "plugins"},
      {seam(kLastSeam), 4, "scripts"}},
     true,
     true,
     true,
     true},
    // Its first part ending a part, the rest nowhere: of no kind.
    {"a kind's text cut at a seam",
     {{seam(0) + 4096, 0, std::string("\\*.asi") + '\0'},
      {seam(1), 6, "Simple ASI Loader"},
      {seam(2), 10, "Failed to l"},
      {seam(3), 3, "plugins"},
      {seam(kLastSeam), 4, "scripts"}},
     true,
     false,
     false},
};

// The file of `one` in a folder of its own, searched.
std::vector<check::Loader> loaders_for(const HugeCase& one, std::vector<std::uint8_t>& bytes) {
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    for (const Placed& placed : one.texts) {
        std::memcpy(bytes.data() + placed.seam - placed.before_seam, placed.text.data(), placed.text.size());
    }
    const ScratchFolder folder;
    folder.write(L"engine.dll", bytes);
    return check::loaders_in(folder.path());
}

void expect_found(const HugeCase& one, const std::vector<check::Loader>& loaders) {
    ASSERT_EQ(loaders.size(), one.is_loader ? 1U : 0U);
    if (one.is_loader) {
        const std::vector<std::wstring>& places = loaders[0].places.subfolders;
        const auto looks_in = [&places](const wchar_t* subfolder) {
            return std::find(places.begin(), places.end(), subfolder) != places.end();
        };
        EXPECT_EQ(looks_in(L"plugins\\"), one.looks_in_plugins);
        EXPECT_EQ(looks_in(L"scripts\\"), one.looks_in_scripts);
        EXPECT_EQ(loaders[0].reads_ansi_names, one.reads_ansi_names);
    }
}

TEST(HugeFile, AWordAcrossTheSeamOfTwoThreadsPartsIsFoundAndOnlyThere) {
    ASSERT_GT(check::allowed_processors(), 1U) << "several threads search the file's parts at once";
    std::vector<std::uint8_t> bytes(kFileSize, 0);
    for (const HugeCase& one : kCases) {
        SCOPED_TRACE(one.name);
        expect_found(one, loaders_for(one, bytes));
    }
}

// The process allowed one processor, as `start /affinity 1` starts it: one
// thread, the caller's, takes every part, and the second search's parts
// that its first adds.
TEST(HugeFile, OneProcessorAllowedSearchesEveryPartOnOneThread) {
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    ASSERT_NE(GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask), 0);
    ASSERT_NE(SetProcessAffinityMask(GetCurrentProcess(), 1), 0);
    EXPECT_EQ(check::allowed_processors(), 1U);
    std::vector<std::uint8_t> bytes(kFileSize, 0);
    for (const HugeCase& one : kCases) {
        SCOPED_TRACE(one.name);
        expect_found(one, loaders_for(one, bytes));
    }
    SetProcessAffinityMask(GetCurrentProcess(), process_mask);
}

// Another program cuts the file short while its parts are read, just
// before one of them: ".asi" then ends the file, as the file now ends, and
// is the loader's. Before, the letter after it made it no word.
TEST(HugeFile, AFileCutShortBetweenItsPartsEndsWhereItNowEnds) {
    constexpr std::size_t kCutPart = 3;
    constexpr std::size_t kNewEnd = seam(kCutPart) + 1000;
    std::vector<std::uint8_t> bytes(kFileSize, 0);
    const std::string word = " *.asi";
    std::memcpy(bytes.data() + kNewEnd - word.size(), word.data(), word.size());
    std::fill(bytes.begin() + kNewEnd, bytes.end(), std::uint8_t{'x'});
    const ScratchFolder folder;
    folder.write(L"engine.dll", bytes);
    ASSERT_TRUE(check::loaders_in(folder.path()).empty()) << "uncut, .asix is no word";

    const auto cut = [](const std::wstring& path, std::uint64_t part) {
        if (part != kCutPart) {
            return;
        }
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end{};
        end.QuadPart = kNewEnd;
        EXPECT_NE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN), 0);
        EXPECT_NE(SetEndOfFile(file), 0);
        CloseHandle(file);
    };
    std::vector<std::wstring> held;
    const std::vector<check::Loader> loaders = check::loaders_in(folder.path(), held, cut);
    ASSERT_EQ(loaders.size(), 1U);
    // Only ".asi" lies there: a loader of a kind the check does not know.
    EXPECT_EQ(loaders[0].kind, nullptr);
}

// How many threads a folder's work takes: one a processor that the
// process may run on, at most four, no more than its tasks.
TEST(HugeFile, AFoldersWorkTakesOneThreadAProcessorAllowedAtMostFour) {
    struct MaskCase {
        std::uint64_t mask;
        unsigned processors;
    };
    for (const MaskCase& one : {MaskCase{0, 1}, MaskCase{1, 1}, MaskCase{0b1010, 2}, MaskCase{0b111, 3},
                                MaskCase{0x7FFF, 15}, MaskCase{~std::uint64_t{0}, 64}}) {
        EXPECT_EQ(check::processors_in_mask(one.mask), one.processors) << one.mask;
    }
    struct WorkersCase {
        unsigned processors;
        std::size_t tasks;
        unsigned workers;
    };
    for (const WorkersCase& one : {WorkersCase{1, 100, 1}, WorkersCase{3, 100, 3}, WorkersCase{15, 100, 4},
                                   WorkersCase{15, 2, 2}, WorkersCase{15, 0, 1}}) {
        EXPECT_EQ(check::workers_for(one.processors, one.tasks), one.workers)
            << one.processors << " processors, " << one.tasks << " tasks";
    }
}

}  // namespace
