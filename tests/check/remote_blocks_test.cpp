// Another process's memory read in blocks, from a made-up process whose
// memory is a set of mapped pages: a read fails where any page it covers
// is not mapped, as the platform's does. A module list of a hundred
// entries and paths across several blocks takes one read a block and
// gives every module; a block that cannot be read whole, beside ones that
// can, leaves its readable pages to reads as asked; what no page holds is
// never given.

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "check/platform/processes.h"
#include "check/platform/remote_blocks.h"
#include "check/running/opened_process.h"

namespace {

constexpr std::uintptr_t kPageSize = 0x1000;

class MadeUpProcess : public check::ProcessPlatform {
public:
    // Maps the 64 KiB blocks that `size` bytes at `address` cover, as the
    // platform lays out an allocation, unless `mapped` says their pages are
    // mapped already, and writes the bytes.
    void write(std::uintptr_t address, const void* bytes, std::size_t size, bool mapped = false) {
        constexpr std::uintptr_t kBlock = check::RemoteBlocks::kBlockSize;
        for (std::uintptr_t block = address & ~(kBlock - 1); !mapped && block < address + size;
             block += kBlock) {
            for (std::uintptr_t page = block; page < block + kBlock; page += kPageSize) {
                pages_.emplace(page, std::array<std::uint8_t, kPageSize>{});
            }
        }
        const auto* from = static_cast<const std::uint8_t*>(bytes);
        for (std::size_t i = 0; i < size; ++i) {
            pages_[(address + i) & ~(kPageSize - 1)][(address + i) & (kPageSize - 1)] = from[i];
        }
    }
    template <typename T>
    void write(std::uintptr_t address, const T& value) {
        write(address, &value, sizeof value);
    }
    void unmap(std::uintptr_t page) { pages_.erase(page); }
    // Maps the pages from `address` for `size` bytes alone, as the platform
    // maps an image.
    void map_pages(std::uintptr_t address, std::size_t size) {
        for (std::uintptr_t page = address; page < address + size; page += kPageSize) {
            pages_.emplace(page, std::array<std::uint8_t, kPageSize>{});
        }
    }
    std::size_t failed_reads() const {
        std::size_t failed = 0;
        for (const Read& read : reads) {
            failed += read.failed ? 1 : 0;
        }
        return failed;
    }

    check::ProcessHandle open(std::uint32_t, unsigned long&) const override {
        return reinterpret_cast<check::ProcessHandle>(std::uintptr_t{0x1234});
    }
    void close(check::ProcessHandle) const override {}
    bool has_ended(check::ProcessHandle, unsigned long) const override { return false; }
    bool environment_block(check::ProcessHandle, std::uint32_t& address) const override {
        address = kEnvironmentBlock;
        return true;
    }
    // From any thread, as the platform's own.
    bool read(check::ProcessHandle, std::uintptr_t address, void* out, std::size_t size,
              unsigned long& error) const override {
        for (std::uintptr_t page = address & ~(kPageSize - 1); page < address + size; page += kPageSize) {
            if (pages_.count(page) == 0) {
                const std::lock_guard<std::mutex> held(reads_lock_);
                reads.push_back({address, size, true});
                error = ERROR_PARTIAL_COPY;
                return false;
            }
        }
        {
            const std::lock_guard<std::mutex> held(reads_lock_);
            reads.push_back({address, size, false});
        }
        auto* to = static_cast<std::uint8_t*>(out);
        for (std::size_t i = 0; i < size; ++i) {
            to[i] = pages_.at((address + i) & ~(kPageSize - 1))[(address + i) & (kPageSize - 1)];
        }
        return true;
    }

    static constexpr std::uint32_t kEnvironmentBlock = 0x00100000;
    struct Read {
        std::uintptr_t address;
        std::size_t size;
        bool failed;
    };
    mutable std::vector<Read> reads;

private:
    std::map<std::uintptr_t, std::array<std::uint8_t, kPageSize>> pages_;
    mutable std::mutex reads_lock_;
};

// One entry of the loader's list, as a 32-bit process lays it out.
struct Entry {
    std::uint32_t next;
    std::uint32_t previous;
    std::uint32_t other_links[4];
    std::uint32_t base;
    std::uint32_t entry_point;
    std::uint32_t size;
    std::uint16_t path_bytes;
    std::uint16_t path_capacity;
    std::uint32_t path;
};
static_assert(sizeof(Entry) == 44, "the loader's entry");

constexpr int kModules = 100;
// The list's head, the entries side by side across the seam of two blocks
// (one of them across it), and the paths across the seam of two more.
constexpr std::uint32_t kLoaderData = 0x00200000;
constexpr std::uint32_t kFirstEntry = 0x0020F000;
constexpr std::uint32_t kFirstPath = 0x0022FF00;

std::wstring path_of(int i) {
    return i == 0 ? L"C:\\game\\game.exe" : L"C:\\game\\mods\\module" + std::to_wstring(i) + L".dll";
}

// The base and size of the `i`th module.
std::uint32_t base_of(int i) {
    return 0x10000000U + static_cast<std::uint32_t>(i) * 0x10000U;
}
std::uint32_t size_of(int i) {
    return 0x3000U + static_cast<std::uint32_t>(i);
}

// A process whose loader lists kModules modules.
void lay_out_modules(MadeUpProcess& process) {
    process.write(MadeUpProcess::kEnvironmentBlock + 0x0C, kLoaderData);
    const std::uint32_t head = kLoaderData + 0x0C;
    process.write(head, kFirstEntry);
    std::uint32_t path_at = kFirstPath;
    for (int i = 0; i < kModules; ++i) {
        const std::wstring path = path_of(i);
        const auto bytes = static_cast<std::uint16_t>(path.size() * 2);
        const std::uint32_t at = kFirstEntry + static_cast<std::uint32_t>(i) * sizeof(Entry);
        const std::uint32_t next = i + 1 == kModules ? head : at + sizeof(Entry);
        const Entry entry{next, 0, {}, base_of(i), 0, size_of(i), bytes, bytes, path_at};
        process.write(at, entry);
        process.write(path_at, path.data(), bytes);
        path_at += bytes;
    }
}

std::set<std::uintptr_t> blocks_read(const MadeUpProcess& process) {
    std::set<std::uintptr_t> blocks;
    for (const MadeUpProcess::Read& read : process.reads) {
        blocks.insert(read.address & ~(check::RemoteBlocks::kBlockSize - 1));
    }
    return blocks;
}

void expect_every_module(const std::vector<check::ModuleEntry>& found) {
    ASSERT_EQ(found.size(), static_cast<std::size_t>(kModules));
    for (int i = 0; i < kModules; ++i) {
        SCOPED_TRACE(i);
        const check::ModuleEntry& module = found[static_cast<std::size_t>(i)];
        EXPECT_EQ(module.base, base_of(i));
        EXPECT_EQ(module.size, size_of(i));
        EXPECT_EQ(module.path, path_of(i));
        EXPECT_EQ(module.name, path_of(i).substr(path_of(i).find_last_of(L'\\') + 1));
    }
}

TEST(RemoteBlocks, AModuleListAcrossSeveralBlocksIsReadOnceABlock) {
    MadeUpProcess process;
    lay_out_modules(process);
    std::vector<check::ModuleEntry> found;
    unsigned long error = 0;
    check::RemoteBlocks memory(process, nullptr);
    ASSERT_TRUE(process.modules(nullptr, memory, found, error));
    expect_every_module(found);
    // The environment block's, the head's, the entries' two and the paths'
    // two, each read once, whole.
    std::set<std::uintptr_t> blocks;
    const auto span = [&blocks](std::uintptr_t from, std::uintptr_t to) {
        for (std::uintptr_t at = from; at < to; at += 2) {
            blocks.insert(at & ~(check::RemoteBlocks::kBlockSize - 1));
        }
    };
    span(MadeUpProcess::kEnvironmentBlock, MadeUpProcess::kEnvironmentBlock + 0x10);
    span(kLoaderData, kLoaderData + 0x10);
    span(kFirstEntry, kFirstEntry + kModules * sizeof(Entry));
    span(kFirstPath, kFirstPath + 2 * 0x1000);
    ASSERT_GE(blocks.size(), 6U) << "the entries and the paths each across a seam";
    EXPECT_EQ(blocks_read(process), blocks);
    EXPECT_EQ(process.reads.size(), blocks.size());
    for (const MadeUpProcess::Read& read : process.reads) {
        EXPECT_EQ(read.address % check::RemoteBlocks::kBlockSize, 0U);
        EXPECT_EQ(read.size, check::RemoteBlocks::kBlockSize);
    }
}

TEST(RemoteBlocks, ABlockThatCannotBeReadWholeIsReadAsAskedBesideOnesThatCan) {
    MadeUpProcess process;
    lay_out_modules(process);
    // A page that nothing of the list lies in, in the block of the last
    // entries (the one across the seam among them), and one in the block
    // of the paths' end.
    process.unmap(0x00210000 + check::RemoteBlocks::kBlockSize / 2);
    process.unmap(0x00230000 + check::RemoteBlocks::kBlockSize / 2);
    std::vector<check::ModuleEntry> found;
    unsigned long error = 0;
    check::RemoteBlocks memory(process, nullptr);
    ASSERT_TRUE(process.modules(nullptr, memory, found, error));
    expect_every_module(found);
    EXPECT_LT(process.reads.size(), 20U) << "the blocks' pages read once each";
}

TEST(RemoteBlocks, WhatNoPageHoldsIsNeverGiven) {
    MadeUpProcess process;
    const std::uint32_t site = 0x00748745;
    const std::uint32_t held = 0x00B43014;
    process.write(site, held);
    process.unmap(0x00741000);
    const check::OpenedProcess opened(process, 7);
    check::ReadFault fault{false, 0};
    std::uint32_t read = 0;
    // The site's block cannot be read whole; its page can.
    ASSERT_TRUE(opened.read(site, &read, sizeof read, fault));
    EXPECT_EQ(read, held);
    // A page of the same block that is not mapped, and one across the
    // seam of a mapped page and one that is not.
    EXPECT_FALSE(opened.read(0x00741000, &read, sizeof read, fault));
    EXPECT_EQ(fault.error, static_cast<unsigned long>(ERROR_PARTIAL_COPY));
    EXPECT_FALSE(opened.read(0x00740FFE, &read, sizeof read, fault));
    // And from a block read whole, what it held when read.
    process.write(0x00900010, held);
    ASSERT_TRUE(opened.read(0x00900010, &read, sizeof read, fault));
    EXPECT_EQ(read, held);
    const std::size_t reads = process.reads.size();
    ASSERT_TRUE(opened.read(0x00900012, &read, 2, fault));
    EXPECT_EQ(read & 0xFFFFU, held >> 16);
    EXPECT_EQ(process.reads.size(), reads) << "read again from the block kept";
}

// A module's image, mapped in whole pages with nothing after it in its
// block: its reads keep within the image, so that no read fails, which
// under Wine costs as much as fifty that do not.
TEST(RemoteBlocks, AModulesBlockKeepsWithinItsImage) {
    MadeUpProcess process;
    lay_out_modules(process);
    constexpr int kModule = 7;
    // Its pages, the last one partly the image's, and its headers.
    process.map_pages(base_of(kModule), (size_of(kModule) + 0xFFF) & ~0xFFFU);
    const std::uint32_t header = 0x00905A4D;
    process.write(base_of(kModule), &header, sizeof header, true);
    const check::OpenedProcess opened(process, 7);
    std::vector<check::ModuleEntry> found;
    unsigned long error = 0;
    ASSERT_TRUE(opened.modules(found, error));
    process.reads.clear();
    check::ReadFault fault{false, 0};
    std::uint32_t read = 0;
    ASSERT_TRUE(opened.read(base_of(kModule), &read, sizeof read, fault));
    EXPECT_EQ(read, header);
    ASSERT_TRUE(opened.read(base_of(kModule) + size_of(kModule) - sizeof read, &read, sizeof read, fault));
    EXPECT_EQ(process.failed_reads(), 0U);
    EXPECT_EQ(process.reads.size(), 1U) << "the image read once, whole";
}

// A module of more than a block: one of up to kWholeImageSize is read
// whole, its headers and its end in one read; a larger one by the aligned
// blocks its reads lie in, cut to the image, never one past its end.
TEST(RemoteBlocks, AModuleIsReadWholeOrInBlocksCutToItsImage) {
    struct Case {
        std::uint32_t size;
        std::size_t reads;
    };
    constexpr std::uint32_t kBase = 0x20000000;
    const Case cases[] = {
        {static_cast<std::uint32_t>(check::RemoteBlocks::kBlockSize) + 0x1800, 1},
        {static_cast<std::uint32_t>(check::RemoteBlocks::kWholeImageSize) + 0x1800, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        MadeUpProcess process;
        const std::uint32_t mapped = (c.size + 0xFFF) & ~0xFFFU;
        process.map_pages(kBase, mapped);
        check::RemoteBlocks memory(process, nullptr);
        memory.keep_within_images({{kBase, c.size, L"large.dll", L"C:\\game\\large.dll"}});
        unsigned long error = 0;
        std::uint32_t read = 0;
        ASSERT_TRUE(memory.read(kBase, &read, sizeof read, error));
        ASSERT_TRUE(memory.read(kBase + c.size - sizeof read, &read, sizeof read, error));
        ASSERT_EQ(process.reads.size(), c.reads);
        EXPECT_EQ(process.failed_reads(), 0U);
        EXPECT_EQ(process.reads.front().address, kBase);
        EXPECT_EQ(process.reads.back().address + process.reads.back().size, kBase + mapped);
        if (c.reads == 2) {
            EXPECT_EQ(process.reads.front().size, check::RemoteBlocks::kBlockSize);
            EXPECT_EQ(process.reads.back().address,
                      (kBase + c.size - 1) & ~(check::RemoteBlocks::kBlockSize - 1));
        }
    }
}

// Blocks read ahead on several threads are the ones reads would take, each
// read once; one that cannot be read whole leaves its bytes to the pages
// and then to the read as asked, as it would unread.
TEST(RemoteBlocks, BlocksReadAheadOnSeveralThreadsAreTheOnesReadsTake) {
    MadeUpProcess process;
    lay_out_modules(process);
    constexpr int kRead = 40;
    constexpr int kUnmapped = 13;  // its image has no page mapped
    for (int i = 1; i < kRead; ++i) {
        if (i != kUnmapped) {
            process.map_pages(base_of(i), (size_of(i) + 0xFFF) & ~0xFFFU);
            const std::uint32_t header = 0x00905A4D + static_cast<std::uint32_t>(i);
            process.write(base_of(i), &header, sizeof header, true);
        }
    }
    const check::OpenedProcess opened(process, 7, 4);
    std::vector<check::ModuleEntry> found;
    unsigned long error = 0;
    ASSERT_TRUE(opened.modules(found, error));
    process.reads.clear();
    std::vector<std::uintptr_t> bases;
    for (int i = 1; i < kRead; ++i) {
        bases.push_back(base_of(i));
    }
    opened.prefetch(bases);
    EXPECT_EQ(process.reads.size(), bases.size()) << "each block once";
    const std::size_t ahead = process.reads.size();
    for (int i = 1; i < kRead; ++i) {
        SCOPED_TRACE(i);
        check::ReadFault fault{false, 0};
        std::uint32_t read = 0;
        if (i == kUnmapped) {
            EXPECT_FALSE(opened.read(base_of(i), &read, sizeof read, fault));
            EXPECT_EQ(fault.error, static_cast<unsigned long>(ERROR_PARTIAL_COPY));
        } else {
            ASSERT_TRUE(opened.read(base_of(i), &read, sizeof read, fault));
            EXPECT_EQ(read, 0x00905A4D + static_cast<std::uint32_t>(i));
        }
    }
    // Only the unmapped image's page and its read as asked came after.
    EXPECT_EQ(process.reads.size(), ahead + 2);
}

}  // namespace
