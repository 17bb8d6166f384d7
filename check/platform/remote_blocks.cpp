#include "check/platform/remote_blocks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

#include "check/platform/two_threads.h"

namespace check {

const RemoteBlocks::Block* RemoteBlocks::kept(std::uint64_t start, std::size_t size) const {
    const auto block = blocks_.find({start, size});
    return block != blocks_.end() ? &block->second : nullptr;
}

RemoteBlocks::Block RemoteBlocks::read_block(std::uint64_t start, std::size_t size) const {
    Block block{start, size, false, std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size])};
    unsigned long error = 0;
    // A block past the end of the address space cannot be read whole.
    block.readable =
        start + size - 1 <= std::uint64_t{UINTPTR_MAX} &&
        platform_.read(process_, static_cast<std::uintptr_t>(start), block.bytes.get(), size, error);
    if (!block.readable) {
        block.bytes.reset();
    }
    return block;
}

const RemoteBlocks::Block& RemoteBlocks::keep(Block block) {
    if (blocks_.size() == kMostBlocks) {
        blocks_.erase(order_.front());
        order_.pop_front();
    }
    const Span span{block.start, block.size};
    order_.push_back(span);
    return blocks_.insert_or_assign(span, std::move(block)).first->second;
}

const RemoteBlocks::Block& RemoteBlocks::block_at(std::uint64_t start, std::size_t size) {
    const Block* block = kept(start, size);
    return block != nullptr ? *block : keep(read_block(start, size));
}

void RemoteBlocks::prefetch(const std::vector<std::uintptr_t>& addresses, unsigned threads) {
    std::vector<Span> wanted;
    for (const std::uintptr_t at : addresses) {
        const Span span = span_of(at);
        const bool known = kept(span.start, span.size) != nullptr ||
                           std::find(wanted.begin(), wanted.end(), span) != wanted.end();
        if (!known && wanted.size() < kMostAhead) {
            wanted.push_back(span);
        }
    }
    std::vector<Block> read(wanted.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < wanted.size(); i = next++) {
            read[i] = read_block(wanted[i].start, wanted[i].size);
        }
    };
    // Under Wine a thread takes some 0.85 ms from its start to its end
    // with nothing to do, and a read alone some 120 us: a thread more for
    // each dozen blocks.
    constexpr std::size_t kBlocksAThread = 12;
    run_on_threads(static_cast<unsigned>(std::min<std::size_t>(threads, 1 + wanted.size() / kBlocksAThread)),
                   work);
    for (Block& block : read) {
        keep(std::move(block));
    }
}

void RemoteBlocks::keep_within_images(const std::vector<ModuleEntry>& modules) {
    images_.clear();
    for (const ModuleEntry& module : modules) {
        const std::uint64_t start = module.base;
        // The platform maps an image in whole pages.
        const std::uint64_t end = (start + module.size + (kPageSize - 1)) & ~std::uint64_t{kPageSize - 1};
        if (module.size != 0 && start % kPageSize == 0) {
            images_.push_back({start, end});
        }
    }
    std::sort(images_.begin(), images_.end(),
              [](const Image& a, const Image& b) { return a.start < b.start; });
}

RemoteBlocks::Span RemoteBlocks::span_of(std::uint64_t at) const {
    std::uint64_t start = at & ~std::uint64_t{kBlockSize - 1};
    std::uint64_t end = start + kBlockSize;
    const auto after =
        std::upper_bound(images_.begin(), images_.end(), at,
                         [](std::uint64_t address, const Image& image) { return address < image.start; });
    if (after != images_.begin() && at < std::prev(after)->end) {
        const Image& image = *std::prev(after);
        if (image.end - image.start <= kWholeImageSize) {
            start = image.start;
            end = image.end;
        } else {
            start = std::max(start, image.start);
            end = std::min(end, image.end);
        }
    }
    return {start, static_cast<std::size_t>(end - start)};
}

bool RemoteBlocks::environment_block(std::uint32_t& address) {
    if (!environment_block_asked_) {
        environment_block_asked_ = true;
        environment_block_known_ = platform_.environment_block(process_, environment_block_);
    }
    address = environment_block_;
    return environment_block_known_;
}

bool RemoteBlocks::read(std::uintptr_t address, void* out, std::size_t size, unsigned long& error) {
    auto* to = static_cast<std::uint8_t*>(out);
    for (std::uint64_t at = address, end = std::uint64_t{address} + size; at < end;) {
        const Span span = span_of(at);
        const Block* block = &block_at(span.start, span.size);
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
