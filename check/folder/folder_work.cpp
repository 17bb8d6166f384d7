/*
 * Hands queued tasks to threads, each with one WorkerSpace for all the tasks it takes. A thread
 * takes from the front until it finds the queue empty, then ends. The lock is let go before a task
 * runs, so that a task may itself call add.
 */
#include "check/folder/folder_work.h"

#include <algorithm>
#include <utility>

#include "check/platform/two_threads.h"

namespace check {

const ReadOnlyFile* WorkerSpace::file(const std::wstring& path, unsigned long& error) {
    if (file_ == nullptr || path != path_) {
        path_ = path;
        file_ = std::make_unique<ReadOnlyFile>();
        error_ = 0;
        if (!file_->open(path, error_)) {
            // A failed open that gives no code is kept as 1, since 0 means an open file here and
            // on later calls for the same path.
            error_ = error_ != 0 ? error_ : 1;
        }
    }
    error = error_;
    return error_ == 0 ? file_.get() : nullptr;
}

void FolderWork::add(Task task) {
    const std::lock_guard<std::mutex> hold(lock_);
    tasks_.push_back(std::move(task));
}

std::size_t FolderWork::waiting() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return tasks_.size();
}

bool FolderWork::take(Task& task) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (tasks_.empty()) {
        return false;
    }
    task = std::move(tasks_.front());
    tasks_.pop_front();
    return true;
}

void FolderWork::work() {
    WorkerSpace space;
    for (Task task; take(task);) {
        task(space);
    }
}

void FolderWork::run(unsigned threads) {
    auto take_tasks = [this] { work(); };
    const auto waiting_now = static_cast<unsigned>(std::min<std::size_t>(waiting(), kMostThreads));
    run_on_threads(std::max(1U, std::min(threads, waiting_now)), take_tasks);
}

}  // namespace check
