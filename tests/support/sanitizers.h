#pragma once

namespace testsupport {

// The sanitizers reserve terabytes of address space for their shadow memory, so tests that
// provoke allocation failures through an address-space limit cannot run under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool underSanitizer = true;
#else
inline constexpr bool underSanitizer = false;
#endif

}  // namespace testsupport
