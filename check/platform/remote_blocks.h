#pragma once

// Another process's memory as the check reads it: in aligned blocks, each
// read once and kept, since every read of another process costs about the
// same whatever its size (some 90 us under Wine), and the running block
// reads many small things that lie close together (a module list's
// entries and paths, a module's headers and resources). Where a block
// cannot be read whole, as one that runs into a page that is not mapped,
// the page of the bytes asked for is read and kept in its place, and where
// that fails too, the bytes are read as asked. It reads only; nothing of
// the process changes.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "check/platform/processes.h"

namespace check {

class RemoteBlocks {
public:
    // 16 KiB, a divisor of the 64 KiB at which the platform lays out
    // modules and allocations, so that a module's headers start a block.
    // Under Wine the server holds every read of another process for some
    // 80 us and then for the bytes: measured with four threads reading at
    // once, 78 us a read of 4 bytes, 84 of 4 KiB, 90 of 16 KiB and 121 of
    // 64 KiB. A process's loader list, its parameters and a small module
    // each lie within 16 KiB.
    static constexpr std::size_t kBlockSize = std::size_t{16} << 10;
    // An image of this size or less is read whole, as one block: its
    // headers and its resources, which lie apart, in one read.
    static constexpr std::size_t kWholeImageSize = std::size_t{64} << 10;
    // The platform maps memory in pages of this size: a page is read whole
    // or not at all.
    static constexpr std::size_t kPageSize = std::size_t{4} << 10;
    // At most this many blocks and pages are kept (32 MiB at most, where
    // each is a small image read whole), the oldest given up first.
    static constexpr std::size_t kMostBlocks = 512;
    // At most this many are read ahead at once, so that none of them is
    // given up before it is used.
    static constexpr std::size_t kMostAhead = kMostBlocks / 2;

    RemoteBlocks(const ProcessPlatform& platform, ProcessHandle process)
        : platform_(platform), process_(process) {}

    // The address of the process's environment block, asked for once;
    // false when it cannot be.
    bool environment_block(std::uint32_t& address);

    // Copies all `size` bytes at `address`, or fails with the error code of
    // the read as asked.
    bool read(std::uintptr_t address, void* out, std::size_t size, unsigned long& error);

    // Reads the blocks that hold each of `addresses` that are not kept yet,
    // on `threads` threads at most, as a read of each would: under Wine a
    // few reads at once take less time than one after another. As many as
    // kMostAhead; a thread more only for a dozen blocks more.
    void prefetch(const std::vector<std::uintptr_t>& addresses, unsigned threads);

    // The modules' images, which the platform maps whole: a block that
    // starts or ends within one is cut to it, and a small one is read
    // whole, since past an image's end there may be nothing mapped, and
    // under Wine a read that fails costs about 10 ms, fifty times one that
    // does not.
    void keep_within_images(const std::vector<ModuleEntry>& modules);

private:
    struct Block {
        std::uint64_t start;
        std::size_t size;
        bool readable;
        std::unique_ptr<std::uint8_t[]> bytes;
    };
    // Where a block lies, by which it is kept.
    struct Span {
        std::uint64_t start;
        std::size_t size;
        bool operator==(const Span& other) const { return start == other.start && size == other.size; }
        bool operator<(const Span& other) const {
            return start != other.start ? start < other.start : size < other.size;
        }
    };
    // The block of `size` bytes at `start`, read now or kept.
    const Block& block_at(std::uint64_t start, std::size_t size);
    // The kept block of `size` bytes at `start`; nullptr for none.
    const Block* kept(std::uint64_t start, std::size_t size) const;
    // The block read now, from any thread.
    Block read_block(std::uint64_t start, std::size_t size) const;
    // Keeps `block`, giving up the oldest when kMostBlocks are kept.
    const Block& keep(Block block);
    // Where the block that holds `at` lies: the aligned one, cut to the
    // image it lies in, or that whole image when it is small.
    Span span_of(std::uint64_t at) const;

    struct Image {
        std::uint64_t start;
        std::uint64_t end;
    };

    const ProcessPlatform& platform_;
    ProcessHandle process_;
    std::map<Span, Block> blocks_;
    std::deque<Span> order_;     // the oldest first
    std::vector<Image> images_;  // in address order
    bool environment_block_asked_ = false;
    bool environment_block_known_ = false;
    std::uint32_t environment_block_ = 0;
};

}  // namespace check
