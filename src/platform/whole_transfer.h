// Moving every byte through calls of the system that may move fewer than asked for, or, on Linux,
// be interrupted by a signal before they move any: the one loop behind the platform's writes and
// its random source's reads.
#pragma once

#include <cerrno>
#include <cstdint>

namespace platform {

// Calls `call` again for as long as it fails because a signal interrupted it (a negative result
// with errno EINTR), as the C library's calls on Linux do; its last result.
template <typename Call>
auto retryingInterrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) {
            return result;
        }
    }
}

// Moves `bytes` bytes at `data` by as many calls of `move(at, left)` as it takes. Each call moves
// up to `left` bytes at `at` and returns how many it moved: 0 or less when it moved none, which
// ends the transfer as failed.
template <typename Byte, typename Move>
bool transferWhole(Byte* data, std::int64_t bytes, Move move) {
    while (bytes > 0) {
        const std::int64_t moved = move(data, bytes);
        if (moved <= 0) {
            return false;
        }
        data += moved;
        bytes -= moved;
    }
    return true;
}

}  // namespace platform
