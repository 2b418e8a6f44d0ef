#pragma once

namespace testsupport {

// The sanitizers reserve terabytes of address space for their shadow memory, so tests that
// provoke allocation failures through an address-space limit cannot run under them.
// g++ announces its sanitizers through macros, clang through __has_feature.
#if defined(__has_feature)
#define TESTSUPPORT_HAS_FEATURE(feature) __has_feature(feature)
#else
#define TESTSUPPORT_HAS_FEATURE(feature) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || \
    TESTSUPPORT_HAS_FEATURE(address_sanitizer) || TESTSUPPORT_HAS_FEATURE(thread_sanitizer)
inline constexpr bool underSanitizer = true;
#else
inline constexpr bool underSanitizer = false;
#endif

}  // namespace testsupport
