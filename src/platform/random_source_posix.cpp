#include "platform/random_source.h"

#include <sys/random.h>

#include "platform/system_answers.h"

namespace platform {
namespace {
// Before the kernel's pool is ready the call blocks, and a signal may interrupt the wait; once it
// is ready, a signal may still cut a large request short.
std::ptrdiff_t getrandomRequest(void* buffer, std::size_t size) {
    return static_cast<std::ptrdiff_t>(getrandom(buffer, size, 0));
}
}  // namespace

bool ownRandomBytes(void* buffer, std::size_t size) {
    return fillByRequests(buffer, size, &getrandomRequest);
}

}  // namespace platform
