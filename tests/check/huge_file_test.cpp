// A DLL large enough that several threads search it at once, each a part
// at a time: a word that straddles two parts is found, and a part's edge
// is never taken for the file's, where a word's neighbour decides it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "check/folder/loaders.h"
#include "tests/check/scratch_folder.h"

namespace {

constexpr std::size_t kFileSize = 100 * 1024 * 1024;
static_assert(kFileSize >= check::kSplitFileSize, "the file is split over threads");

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
};

std::string wide(const std::string& narrow) {
    std::string units;
    for (const char c : narrow) {
        units += c;
        units += '\0';
    }
    return units;
}

const HugeCase kCases[] = {
    {"a word across the first seam", {{seam(1), 4, " *.asi "}}, true, false, false},
    {"a word across a later seam", {{seam(7), 5, " *.asi "}}, true, false, false},
    {"a wide word across a seam at an odd offset", {{seam(3), 7, wide(" *.asi ")}}, true, false, false},
    {"a word whose letter after it starts the next part", {{seam(2), 6, " *.asix"}}, false, false, false},
    {"subfolder words across seams, one after a name char",
     {{seam(0) + 4096, 0, " *.asi "}, {seam(4), 1, "_plugins\\"}, {seam(5), 4, "\\scripts\\"}},
     true,
     false,
     true},
    {"a word whose name char before it ends the part before",
     {{seam(0) + 4096, 0, " *.asi "}, {seam(6), 1, "xscripts\\"}, {seam(9), 1, "\\plugins\\"}},
     true,
     true,
     false},
};

TEST(HugeFile, AWordAcrossTheSeamOfTwoThreadsPartsIsFoundAndOnlyThere) {
    std::vector<std::uint8_t> bytes(kFileSize, 0);
    for (const HugeCase& one : kCases) {
        SCOPED_TRACE(one.name);
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
        for (const Placed& placed : one.texts) {
            std::memcpy(bytes.data() + placed.seam - placed.before_seam, placed.text.data(),
                        placed.text.size());
        }
        const ScratchFolder folder;
        folder.write(L"engine.dll", bytes);
        const std::vector<check::Loader> loaders = check::loaders_in(folder.path());
        ASSERT_EQ(loaders.size(), one.is_loader ? 1U : 0U);
        if (one.is_loader) {
            const std::vector<std::wstring>& places = loaders[0].places.subfolders;
            const auto looks_in = [&places](const wchar_t* subfolder) {
                return std::find(places.begin(), places.end(), subfolder) != places.end();
            };
            EXPECT_EQ(looks_in(L"plugins\\"), one.looks_in_plugins);
            EXPECT_EQ(looks_in(L"scripts\\"), one.looks_in_scripts);
        }
    }
}

}  // namespace
