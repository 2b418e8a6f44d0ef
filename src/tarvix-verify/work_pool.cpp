/*
 * Runs tasks on a fixed set of threads and lets a caller wait for a group of them. The threads of
 * a WorkPool take tasks from one queue under its mutex; TaskGroup wraps each task to count its end
 * and keep its exception. The destructor of a group waits, since its tasks hold a pointer to it.
 */
#include "tarvix-verify/work_pool.h"

#include <utility>

#include "platform/system_info.h"

namespace verify {

WorkPool::WorkPool(std::size_t threads) {
    for (std::size_t i = 0; i < threads; ++i) {
        threads_.emplace_back([this](std::stop_token stop) { work(stop); });
    }
}

WorkPool::~WorkPool() {
    for (std::jthread& thread : threads_) {
        thread.request_stop();
    }
    // threads_ is declared last and so destroyed first: its threads are joined while the queue and
    // mutex still exist.
    queued_.notify_all();
}

void WorkPool::submit(std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    queued_.notify_one();
}

void WorkPool::work(std::stop_token stop) {
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            // After a stop this still returns true while tasks are queued, so they are run before
            // the threads end.
            if (!queued_.wait(lock, stop, [&] { return !tasks_.empty(); })) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

std::size_t usableProcessors() {
    platform::SYSTEM_INFO info{};
    platform::GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

TaskGroup::~TaskGroup() {
    waitForAll();
}

void TaskGroup::run(WorkPool& pool, std::function<void()> task) {
    {
        // Counted before it is queued, so that a wait cannot miss it.
        const std::lock_guard lock(mutex_);
        ++running_;
    }
    pool.submit([this, task = std::move(task)] {
        std::exception_ptr failure;
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        // Held through the notification, so that a waiter cannot destroy the group before this
        // task has finished with it.
        const std::lock_guard lock(mutex_);
        if (failure && !failure_) {
            failure_ = failure;
        }
        if (--running_ == 0) {
            ended_.notify_all();
        }
    });
}

bool TaskGroup::waitFor(std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, patience, [&] { return running_ == 0; });
}

void TaskGroup::waitForAll() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [&] { return running_ == 0; });
}

void TaskGroup::wait() {
    waitForAll();
    const std::lock_guard lock(mutex_);
    if (failure_) {
        // Cleared as it is thrown, so a second wait does not throw it again.
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
}

}  // namespace verify
