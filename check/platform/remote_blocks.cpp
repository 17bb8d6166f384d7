#include "check/platform/remote_blocks.h"

#include <algorithm>
#include <cstring>

namespace check {

const RemoteBlocks::Block& RemoteBlocks::block_at(std::uint64_t start, std::size_t size) {
    for (const Block& block : blocks_) {
        if (block.start == start && block.size == size) {
            return block;
        }
    }
    Block block{start, size, false, std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size])};
    unsigned long error = 0;
    // A block past the end of the address space cannot be read whole.
    block.readable =
        start + size - 1 <= std::uint64_t{UINTPTR_MAX} &&
        platform_.read(process_, static_cast<std::uintptr_t>(start), block.bytes.get(), size, error);
    if (!block.readable) {
        block.bytes.reset();
    }
    if (blocks_.size() < kMostBlocks) {
        blocks_.push_back(std::move(block));
        return blocks_.back();
    }
    Block& given_up = blocks_[oldest_];
    oldest_ = (oldest_ + 1) % kMostBlocks;
    given_up = std::move(block);
    return given_up;
}

bool RemoteBlocks::read(std::uintptr_t address, void* out, std::size_t size, unsigned long& error) {
    auto* to = static_cast<std::uint8_t*>(out);
    for (std::uint64_t at = address, end = std::uint64_t{address} + size; at < end;) {
        const Block* block = &block_at(at & ~std::uint64_t{kBlockSize - 1}, kBlockSize);
        if (!block->readable) {
            block = &block_at(at & ~std::uint64_t{kPageSize - 1}, kPageSize);
        }
        if (!block->readable) {
            // The bytes as asked, for the platform's own answer.
            return platform_.read(process_, address, out, size, error);
        }
        const std::uint64_t start = block->start;
        const std::uint64_t taken = std::min(end, start + block->size) - at;
        std::memcpy(to, block->bytes.get() + (at - start), static_cast<std::size_t>(taken));
        to += taken;
        at += taken;
    }
    return true;
}

}  // namespace check
