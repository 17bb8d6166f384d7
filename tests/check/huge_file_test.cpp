// A DLL large enough that several threads search it at once, each a part
// at a time: a word that straddles two parts is found, and a part's edge
// is never taken for the file's, where a word's neighbour decides it.

#include <gtest/gtest.h>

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
    bool known_kind;  // and known as the small loader of plugins\ and scripts\ too
};

std::string wide(const std::string& narrow) {
    std::string units;
    for (const char c : narrow) {
        units += c;
        units += '\0';
    }
    return units;
}

// The texts of the small loader of the working folder and its plugins\ and
// scripts\, each across a seam but the first; the last as `last`.
std::vector<Placed> small_loader_texts(const std::string& last) {
    return {{seam(0) + 4096, 0, std::string("\\*.asi") + '\0'},
            {seam(4), 6, "Simple ASI Loader"},
            {seam(6), 3, "plugins"},
            {seam(8), 4, "scripts"},
            {seam(5), 10, last}};
}

const HugeCase kCases[] = {
    {"a word across the first seam", {{seam(1), 4, " *.asi "}}, true, false},
    {"a word across a later seam", {{seam(7), 5, " *.asi "}}, true, false},
    {"a wide word across a seam at an odd offset", {{seam(3), 7, wide(" *.asi ")}}, true, false},
    {"a word whose letter after it starts the next part", {{seam(2), 6, " *.asix"}}, false, false},
    {"a kind's texts across seams", small_loader_texts("Failed to load module: %1"), true, true},
    // Its first part ending a part, the rest nowhere.
    {"a kind's text cut at a seam", small_loader_texts("Failed to l"), true, false},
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
            EXPECT_EQ(loaders[0].kind != nullptr, one.known_kind);
            const std::vector<std::wstring>& places = loaders[0].places.subfolders;
            EXPECT_EQ(places, one.known_kind ? (std::vector<std::wstring>{L"plugins\\", L"scripts\\"})
                                             : std::vector<std::wstring>{});
        }
    }
}

}  // namespace
