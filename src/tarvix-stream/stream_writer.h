// The fill-and-write routine of tarvix-stream: a source's bytes into a file that the system holds,
// in large blocks, until a byte count is reached or the reader of a pipe has closed it. Each
// block is filled on a thread of its own while the block before is written, so that a stream
// into a pipe goes as fast as the slower of the two, not at the rate of both one after the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "platform/file_writes.h"
#include "tarvix-stream/byte_source.h"

namespace stream {

// The bytes filled and written at a time. One write of a block moves many times the bytes of a
// pipe's buffer, so the calls cost little against the bytes; and a block lies in the last-level
// cache from its fill to its write, below the size at which the fills store past the cache
// (generators/vector_targets.h).
inline constexpr std::size_t blockBytes = std::size_t{1} << 20;

enum class StreamEnd {
    // Every byte that was asked for is written.
    countReached,
    // The reader closed the pipe: the end a reader chooses, the same as the count.
    readerGone,
};

// A write that the system refused for another reason, with its words.
class WriteRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes the bytes of `source` into `output`: `bytes` of them, or without a count until the
// reader has gone. A count that ends inside a value writes the value's first bytes, and no value
// beyond it is drawn. Throws WriteRefused, and what the source's fill throws. The source is
// filled on another thread than the caller's, one fill at a time.
StreamEnd writeStream(ByteSource& source, platform::SystemFile output,
                      std::optional<std::uint64_t> bytes);

}  // namespace stream
