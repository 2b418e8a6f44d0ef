// The operating system's random source, for generators that hand out its bytes.
//
// Linux serves it through getrandom, Windows through BCryptGenRandom with the system's preferred
// generator. Requests are at most maxSystemRandomRequest bytes: getrandom fills requests of that
// size in full and without being interrupted once the kernel's pool is ready, which is how the
// call is meant to be used; larger amounts are many such requests.
#pragma once

#include <cstddef>

namespace platform {

inline constexpr std::size_t maxSystemRandomRequest = 256;

// Fills `size` bytes, at most maxSystemRandomRequest, with one request to the system's random
// source. False when the system does not deliver them; the buffer's content is then undefined.
bool systemRandomBytes(void* buffer, std::size_t size);

}  // namespace platform
