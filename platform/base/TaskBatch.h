#pragma once
// Items handed to a serial queue that one task takes together: the first item of a batch posts the task, the
// items added before it runs join it. Work of another kind posted to the queue closes the batch first, so that
// items handed over after that work run after it too.
//
// Any thread.

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace base {

template <class T> class TaskBatch {
public:
    using Items = std::vector<T>;

    // Adds the item to the open batch; without one, opens a batch and calls post(batch), which queues the task
    // that takes it. Posted under the lock: work posted meanwhile goes behind that task.
    template <class Post> void add(T item, Post&& post) {
        std::lock_guard lock(mutex_);
        if (open_) {
            open_->push_back(std::move(item));
            return;
        }
        open_ = std::make_shared<Items>();
        open_->push_back(std::move(item));
        post(open_);
    }

    // Posts work of another kind with post(): the open batch is closed and the work queued under the same lock,
    // so that items handed over after it, from any thread, go behind it.
    template <class Post> void closeThenPost(Post&& post) {
        std::lock_guard lock(mutex_);
        open_.reset();
        post();
    }

    // In the batch's task: its items, in the order added; the batch takes no more.
    Items take(const std::shared_ptr<Items>& batch) {
        Items items;
        std::lock_guard lock(mutex_);
        if (open_ == batch) {
            open_.reset();
        }
        items.swap(*batch);
        return items;
    }

private:
    std::mutex mutex_;
    std::shared_ptr<Items> open_;
};

} // namespace base
