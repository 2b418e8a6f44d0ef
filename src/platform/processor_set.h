// A set of logical processors, for the platform layer's Linux side only: the processors the
// calling thread may run on, or the one it is pinned to.
//
// The set is allocated for every processor the system may configure, and for at least 1024, so
// that machines with more processors than a fixed cpu_set_t holds are served as well.
#pragma once

#include <sched.h>

#include <cstddef>
#include <cstdint>

namespace platform {

class ProcessorSet {
  public:
    // An empty set; holds nothing, and every call below fails, when it cannot be allocated.
    ProcessorSet();
    ~ProcessorSet();
    ProcessorSet(const ProcessorSet&) = delete;
    ProcessorSet& operator=(const ProcessorSet&) = delete;

    // Becomes the calling thread's allowed set (taskset and cpusets respected).
    bool readCallingThreadsAffinity();
    // Restricts the calling thread to this set.
    bool applyToCallingThread() const;

    // Only `processor` is in the set afterwards.
    void keepOnly(int processor);
    int count() const;
    // The system's number of the n-th processor in the set (counted from 0), -1 beyond the last.
    int nthProcessor(std::uint32_t n) const;

  private:
    int capacity_ = 0;
    std::size_t size_ = 0;
    cpu_set_t* set_ = nullptr;
};

}  // namespace platform
