#pragma once

// A running process as the check reads it: opened with the rights to query,
// read and wait for its end alone, closed when done, its memory read in
// blocks, and every failed read told apart from the process having ended
// meanwhile.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "check/platform/processes.h"
#include "check/platform/remote_blocks.h"

namespace check {

// How long a process whose read or module list failed is given to end.
// While a process ends, the platform fails reads and lists no module a
// little before it tells the process ended.
constexpr unsigned long kEndingPatienceMs = 2000;

// Why a process could not be read to the end.
struct ReadFault {
    bool ended;
    unsigned long error;
};

// A process opened to query, read and wait for only, closed when done.
class OpenedProcess {
public:
    // `threads`: how many threads may read it at once.
    OpenedProcess(const ProcessPlatform& platform, std::uint32_t id, unsigned threads = 1)
        : platform_(platform),
          id_(id),
          threads_(threads),
          handle_(platform.open(id, error_)),
          memory_(platform, handle_) {}
    ~OpenedProcess() {
        if (handle_ != nullptr) {
            platform_.close(handle_);
        }
    }
    OpenedProcess(const OpenedProcess&) = delete;
    OpenedProcess& operator=(const OpenedProcess&) = delete;

    bool opened() const { return handle_ != nullptr; }
    unsigned long open_error() const { return error_; }
    std::uint32_t id() const { return id_; }

    // What a failed call with `error` means: the process may be ending.
    ReadFault fault(unsigned long error) const {
        return {platform_.has_ended(handle_, kEndingPatienceMs), error};
    }
    // Whether it has ended already.
    bool ended() const { return platform_.has_ended(handle_, 0); }

    // The process's modules, as ProcessPlatform::modules lists them; the
    // reads that follow keep within their images.
    bool modules(std::vector<ModuleEntry>& found, unsigned long& error) const {
        const bool listed = platform_.modules(handle_, memory_, found, error);
        memory_.keep_within_images(found);
        return listed;
    }

    // The folder it was started from, as ProcessPlatform::working_folder
    // reads it, through the same blocks.
    bool working_folder(std::wstring& folder) const { return platform_.working_folder(memory_, folder); }

    // Reads ahead the blocks that hold `addresses`, on as many threads as
    // it may, a number at a time (RemoteBlocks::prefetch).
    void prefetch(const std::vector<std::uintptr_t>& addresses) const {
        memory_.prefetch(addresses, threads_);
    }

    // Copies all `size` bytes at `address`, or gives why not in `fault`.
    // Read through blocks that are kept: what was read of the process is
    // what it held when first read.
    bool read(std::uintptr_t address, void* out, std::size_t size, ReadFault& fault) const;

    const ProcessPlatform& platform() const { return platform_; }
    ProcessHandle handle() const { return handle_; }

private:
    const ProcessPlatform& platform_;
    std::uint32_t id_;
    unsigned threads_;
    unsigned long error_ = 0;
    ProcessHandle handle_;
    mutable RemoteBlocks memory_;
};

}  // namespace check
