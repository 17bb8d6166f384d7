#pragma once

// The work of reading one game folder, as one queue of tasks taken by a
// fixed set of threads started once: whole files, the parts of huge ones
// and the walk for the plugin's copies alike. Each thread keeps one buffer
// for all its tasks, and the file whose parts it read last.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "check/platform/file_reader.h"

namespace check {

// What one thread keeps for every task it takes.
class WorkerSpace {
public:
    // A buffer of ReadOnlyFile::kPieceSize bytes, this thread's alone.
    std::uint8_t* buffer() { return buffer_.get(); }

    // The file at `path`, opened for this thread alone and kept open for
    // its next task on the same file: a thread reads a handle's parts in
    // order, which the platform reads fastest. nullptr, with the error code,
    // when it cannot be opened.
    const ReadOnlyFile* file(const std::wstring& path, unsigned long& error);

private:
    // Not zeroed: every byte is read into before it is looked at.
    std::unique_ptr<std::uint8_t[]> buffer_{new std::uint8_t[ReadOnlyFile::kPieceSize]};
    std::wstring path_;
    std::unique_ptr<ReadOnlyFile> file_;
    unsigned long error_ = 0;
};

class FolderWork {
public:
    using Task = std::function<void(WorkerSpace&)>;

    // From any thread, also from a task while the work runs.
    void add(Task task);
    std::size_t waiting() const;

    // Runs every task, those that tasks add too, on `threads` threads at
    // most, this one among them, and returns when all have ended. No thread
    // is started for no task; one that finds no task waiting ends, and the
    // thread whose task adds more takes them.
    void run(unsigned threads);

private:
    bool take(Task& task);
    void work();

    mutable std::mutex lock_;
    std::deque<Task> tasks_;
};

}  // namespace check
