// The system's own answers behind the functions whose answers a test may give instead
// (system_seams.h), for the platform layer's own files. The files of each system define them; the
// common file of each concern asks the seam first and the system only where no seam is set, so
// that a seam is consulted in one place on every system.
#pragma once

#include <cstddef>

#include "platform/windows_names.h"

namespace platform {

// GetVersionExA's answer, false where the system gives none.
bool ownVersion(OSVERSIONINFOA* info);

// rand_s's: 0 on success.
int ownRandS(unsigned int* value);

// GetTickCount's.
DWORD ownTickCount();

// systemRandomBytes's: `size` bytes of the system's random source, false where it delivers none.
bool ownRandomBytes(void* buffer, std::size_t size);

}  // namespace platform
