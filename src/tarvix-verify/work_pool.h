// The threads that check a call's files, made once for the whole call: one per processor the
// program may use, so that no piece of a file waits for a thread to be created. Tasks run in the
// order given, on whichever thread is free; a pool of one thread runs them one after the other.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace verify {

class WorkPool {
  public:
    explicit WorkPool(std::size_t threads);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    std::size_t threads() const { return threads_.size(); }
    void submit(std::function<void()> task);

  private:
    void work(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any queued_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::jthread> threads_;
};

// The processors the program may use (taskset, cpusets), at least 1.
std::size_t usableProcessors();

// Tasks that one waits for together, on any pools; a task may add more to its group. A task's
// exception is kept, and the first one is thrown by wait, once every task has ended.
class TaskGroup {
  public:
    TaskGroup() = default;
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    void run(WorkPool& pool, std::function<void()> task);
    // Whether every task given so far has ended, within `patience`.
    bool waitFor(std::chrono::milliseconds patience);
    void wait();

  private:
    void waitForAll();

    std::mutex mutex_;
    std::condition_variable ended_;
    std::size_t running_ = 0;
    std::exception_ptr failure_;
};

}  // namespace verify
