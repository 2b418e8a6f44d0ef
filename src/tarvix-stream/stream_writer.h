// The fill-and-write routine of tarvix-stream: a source's bytes into a file that the system holds,
// in large blocks, until a byte count is reached or the reader of a pipe has closed it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "platform/file_writes.h"
#include "tarvix-stream/byte_source.h"

namespace stream {

// The bytes filled and written at a time. One write of a block moves many times the bytes of a
// pipe's buffer, so the calls cost little against the bytes; and the block stays in the
// processor's cache between its fill and its write, below the size at which the fills store past
// the cache (generators/vector_targets.h).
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
// reader has gone. A count that ends inside a value writes the value's first bytes. Throws
// WriteRefused, and what the source's fill throws.
StreamEnd writeStream(ByteSource& source, platform::SystemFile output,
                      std::optional<std::uint64_t> bytes);

}  // namespace stream
