// The operating system's random source, for generators that hand out its bytes.
//
// Linux serves it through getrandom, Windows through BCryptGenRandom with the system's preferred
// generator. Requests are at most maxSystemRandomRequest bytes, 64 KiB: the cost of a call is
// then spread over enough bytes to vanish (in requests of 256 bytes the calls took half the time
// of a fill), and larger amounts are many such requests. getrandom answers a request of more than
// 256 bytes in full only when no signal comes in between; fillByRequests asks again for the rest.
#pragma once

#include <cstddef>

namespace platform {

inline constexpr std::size_t maxSystemRandomRequest = 64 * 1024;

// Fills `size` bytes, at most maxSystemRandomRequest, from the system's random source. False when
// the system does not deliver them; the buffer's content is then undefined.
bool systemRandomBytes(void* buffer, std::size_t size);

// One call of a source that delivers up to `size` bytes, as getrandom does: the number of bytes
// delivered, or -1 with errno set.
using RandomRequest = std::ptrdiff_t (*)(void* buffer, std::size_t size);

// Fills `size` bytes with as many calls of `request` as it takes: after a short delivery it asks
// for the rest, after a call that a signal interrupted (EINTR) it asks again. False when a call
// fails otherwise or delivers nothing.
bool fillByRequests(void* buffer, std::size_t size, RandomRequest request);

}  // namespace platform
