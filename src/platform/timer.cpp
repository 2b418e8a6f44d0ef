/*
 * Answers the tick count from a replacement in systemSeams() when one is set, otherwise from
 * ownTickCount.
 */
#include "platform/timer.h"

#include "platform/system_answers.h"
#include "platform/system_seams.h"

namespace platform {

DWORD GetTickCount() {
    if (const auto source = systemSeams().tickCount) {
        return source();
    }
    return ownTickCount();
}

}  // namespace platform
