#include "platform/random_source.h"

#include "platform/system_answers.h"
#include "platform/windows_names.h"
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

namespace platform {

bool ownRandomBytes(void* buffer, std::size_t size) {
    const NTSTATUS status =
        BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), static_cast<ULONG>(size),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    return BCRYPT_SUCCESS(status);
}

}  // namespace platform
