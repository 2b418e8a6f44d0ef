#include "platform/random_source.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>
#else
#include <sys/random.h>

#include <cerrno>
#endif

#include "platform/test_seams.h"

namespace platform {

bool systemRandomBytes(void* buffer, std::size_t size) {
    if (const auto source = testSeams().systemRandom) {
        return source(buffer, size);
    }
#ifdef _WIN32
    const NTSTATUS status =
        BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), static_cast<ULONG>(size),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    return BCRYPT_SUCCESS(status);
#else
    // A request of this size is answered whole once the pool is ready. Before that the call
    // blocks, and a signal may interrupt the wait: then it is simply asked again.
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t delivered = getrandom(bytes, size, 0);
        if (delivered < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += delivered;
        size -= static_cast<std::size_t>(delivered);
    }
    return true;
#endif
}

}  // namespace platform
