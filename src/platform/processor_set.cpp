#include "platform/processor_set.h"

#include <pthread.h>
#include <unistd.h>

namespace platform {

ProcessorSet::ProcessorSet() {
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    // An error result of -1 from sysconf also ends up as 1024.
    const int capacity = static_cast<int>(configured > 1024 ? configured : 1024);
    set_ = CPU_ALLOC(capacity);
    if (set_ != nullptr) {
        capacity_ = capacity;
        size_ = CPU_ALLOC_SIZE(capacity);
        CPU_ZERO_S(size_, set_);
    }
}

ProcessorSet::~ProcessorSet() {
    if (set_ != nullptr) {
        CPU_FREE(set_);
    }
}

bool ProcessorSet::readCallingThreadsAffinity() {
    return set_ != nullptr && pthread_getaffinity_np(pthread_self(), size_, set_) == 0;
}

bool ProcessorSet::applyToCallingThread() const {
    return set_ != nullptr && pthread_setaffinity_np(pthread_self(), size_, set_) == 0;
}

void ProcessorSet::keepOnly(int processor) {
    if (set_ != nullptr) {
        CPU_ZERO_S(size_, set_);
        CPU_SET_S(processor, size_, set_);
    }
}

int ProcessorSet::count() const {
    return set_ != nullptr ? CPU_COUNT_S(size_, set_) : 0;
}

int ProcessorSet::nthProcessor(std::uint32_t n) const {
    std::uint32_t seen = 0;
    for (int processor = 0; processor < capacity_; ++processor) {
        // In the set {2, 5, 7}, n = 1 passes 2 and returns 5. Without a mask capacity_ is 0, so
        // this is not reached.
        if (CPU_ISSET_S(processor, size_, set_) && seen++ == n) {
            return processor;
        }
    }
    return -1;
}

}  // namespace platform
