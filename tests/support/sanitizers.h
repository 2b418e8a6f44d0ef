// Which sanitizer this test program, and with it the program under test, was built with.
#pragma once

namespace testsupport {

// g++ announces its sanitizers through macros, clang through __has_feature.
#if defined(__has_feature)
#define TESTSUPPORT_HAS_FEATURE(feature) __has_feature(feature)
#else
#define TESTSUPPORT_HAS_FEATURE(feature) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || TESTSUPPORT_HAS_FEATURE(address_sanitizer)
inline constexpr bool underAddressSanitizer = true;
#else
inline constexpr bool underAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__) || TESTSUPPORT_HAS_FEATURE(thread_sanitizer)
inline constexpr bool underThreadSanitizer = true;
#else
inline constexpr bool underThreadSanitizer = false;
#endif

// The sanitizers reserve terabytes of address space for their shadow memory, so tests that
// provoke allocation failures through an address-space limit cannot run under them.
inline constexpr bool underSanitizer = underAddressSanitizer || underThreadSanitizer;

}  // namespace testsupport
