/*
 * Each slot pairs a file with an atomic flag that alone decides whether the entry counts: entering
 * arms the first free slot, while withdrawing and the removal walk merely clear the flag.
 */
#include "platform/removal_registry.h"

#include <atomic>

namespace platform {
namespace {

struct Slot {
    std::atomic<bool> armed{false};
    CreatedFile file;
};

Slot slots[removalCapacity];

}  // namespace

int enterForRemoval(const CreatedFile& file) {
    for (int slot = 0; slot < removalCapacity; ++slot) {
        if (!slots[slot].armed.load(std::memory_order_acquire)) {
            slots[slot].file = file;
            slots[slot].armed.store(true, std::memory_order_release);
            return slot;
        }
    }
    return -1;
}

void withdrawFromRemoval(int slot) {
    if (slot >= 0) {
        slots[slot].armed.store(false, std::memory_order_release);
    }
}

void removeUnusedCreatedFiles() {
    // Only atomics on lock-free flags here; the rest is removeCreatedFile's.
    for (Slot& slot : slots) {
        // Testing and clearing in one step keeps a second walk from handing over the same file.
        if (slot.armed.exchange(false, std::memory_order_acq_rel)) {
            removeCreatedFile(slot.file);
        }
    }
}

}  // namespace platform
