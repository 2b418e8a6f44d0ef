#include "platform/random_source.h"

#include <cerrno>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

#include "platform/system_seams.h"

namespace platform {
namespace {
#ifndef _WIN32
// Before the kernel's pool is ready the call blocks, and a signal may interrupt the wait; once it
// is ready, a signal may still cut a large request short.
std::ptrdiff_t getrandomRequest(void* buffer, std::size_t size) {
    return static_cast<std::ptrdiff_t>(getrandom(buffer, size, 0));
}
#endif
}  // namespace

bool fillByRequests(void* buffer, std::size_t size, RandomRequest request) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const std::ptrdiff_t delivered = request(bytes, size);
        if (delivered < 0 && errno == EINTR) {
            continue;
        }
        if (delivered <= 0) {
            return false;
        }
        bytes += delivered;
        size -= static_cast<std::size_t>(delivered);
    }
    return true;
}

bool systemRandomBytes(void* buffer, std::size_t size) {
    if (const auto source = systemSeams().systemRandom) {
        return source(buffer, size);
    }
#ifdef _WIN32
    const NTSTATUS status =
        BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), static_cast<ULONG>(size),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    return BCRYPT_SUCCESS(status);
#else
    return fillByRequests(buffer, size, &getrandomRequest);
#endif
}

}  // namespace platform
