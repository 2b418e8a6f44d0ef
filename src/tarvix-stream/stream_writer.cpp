#include "tarvix-stream/stream_writer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>

namespace stream {
namespace {

// Aligned for every value and for the fills' vector stores.
constexpr std::align_val_t blockAlignment{64};

struct AlignedDelete {
    void operator()(std::uint8_t* block) const { ::operator delete[](block, blockAlignment); }
};

}  // namespace

StreamEnd writeStream(ByteSource& source, platform::SystemFile output,
                      std::optional<std::uint64_t> bytes) {
    const std::unique_ptr<std::uint8_t[], AlignedDelete> block(
        static_cast<std::uint8_t*>(::operator new[](blockBytes, blockAlignment)));
    const std::size_t valueBytes = source.valueBytes();
    std::uint64_t left = bytes.value_or(0);
    while (!bytes || left > 0) {
        const std::size_t wanted =
            bytes ? static_cast<std::size_t>(std::min<std::uint64_t>(left, blockBytes))
                  : blockBytes;
        // Whole values; of the last one only the bytes that the count still wants go out.
        const std::size_t filled = (wanted + valueBytes - 1) / valueBytes * valueBytes;
        source.fill(std::span(block.get(), filled));
        if (!platform::writeAll(output, block.get(), static_cast<std::int64_t>(wanted))) {
            const platform::WriteFailure failure = platform::lastWriteFailure();
            if (failure.readerGone) {
                return StreamEnd::readerGone;
            }
            throw WriteRefused(failure.reason);
        }
        left -= bytes ? wanted : 0;
    }
    return StreamEnd::countReached;
}

}  // namespace stream
