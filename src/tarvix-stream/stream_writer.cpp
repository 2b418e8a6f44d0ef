#include "tarvix-stream/stream_writer.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <thread>
#include <utility>

namespace stream {
namespace {

// Aligned for every value and for the fills' vector stores.
constexpr std::align_val_t blockAlignment{64};

struct AlignedDelete {
    void operator()(std::uint8_t* block) const { ::operator delete[](block, blockAlignment); }
};

using Block = std::unique_ptr<std::uint8_t[], AlignedDelete>;

Block newBlock() {
    return Block(static_cast<std::uint8_t*>(::operator new[](blockBytes, blockAlignment)));
}

// Fills the source's blocks on a thread of its own, one at a time and in order, while the caller
// writes the block before: a write into a pipe waits for its reader, and a fill between two
// writes would add its time to the pipe's instead of taking place beside it.
class Filler {
  public:
    explicit Filler(ByteSource& source) : source_(source), thread_([this] { fillWhenAsked(); }) {}
    ~Filler() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Filler(const Filler&) = delete;
    Filler& operator=(const Filler&) = delete;

    // Starts the fill of `bytes`; the fill before it is done (wait).
    void start(std::span<std::uint8_t> bytes) {
        {
            const std::lock_guard lock(mutex_);
            asked_ = bytes;
        }
        changed_.notify_all();
    }

    // Waits for the fill started last; throws what the source's fill threw.
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !asked_; });
        if (failure_) {
            std::rethrow_exception(std::exchange(failure_, nullptr));
        }
    }

  private:
    void fillWhenAsked() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return asked_ || stopping_; });
            if (stopping_) {
                return;
            }
            const std::span<std::uint8_t> bytes = *asked_;
            lock.unlock();
            std::exception_ptr failure;
            try {
                source_.fill(bytes);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            failure_ = failure;
            asked_.reset();
            changed_.notify_all();
        }
    }

    ByteSource& source_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::span<std::uint8_t>> asked_;
    std::exception_ptr failure_;
    bool stopping_ = false;
    // Last, so that it starts once the members it uses exist.
    std::thread thread_;
};

// The bytes of the block that the stream writes after `written` of them: all of a block, or what
// the count still wants.
std::size_t wantedAfter(std::uint64_t written, std::optional<std::uint64_t> bytes) {
    return bytes ? static_cast<std::size_t>(std::min<std::uint64_t>(*bytes - written, blockBytes))
                 : blockBytes;
}

}  // namespace

StreamEnd writeStream(ByteSource& source, platform::SystemFile output,
                      std::optional<std::uint64_t> bytes) {
    const std::array<Block, 2> blocks{newBlock(), newBlock()};
    const std::size_t valueBytes = source.valueBytes();
    // Whole values; of the last one only the bytes that the count still wants go out.
    const auto filledFor = [&](std::size_t wanted) {
        return (wanted + valueBytes - 1) / valueBytes * valueBytes;
    };
    Filler filler(source);
    std::uint64_t written = 0;
    std::size_t wanted = wantedAfter(written, bytes);
    if (wanted > 0) {
        filler.start(std::span(blocks[0].get(), filledFor(wanted)));
    }
    for (std::size_t current = 0; wanted > 0; current ^= 1) {
        filler.wait();
        const std::size_t next = wantedAfter(written + wanted, bytes);
        if (next > 0) {
            filler.start(std::span(blocks[current ^ 1].get(), filledFor(next)));
        }
        if (!platform::writeAll(output, blocks[current].get(), static_cast<std::int64_t>(wanted))) {
            const platform::WriteFailure failure = platform::lastWriteFailure();
            // The fill under way ends before its block goes (the filler's destructor waits).
            if (failure.readerGone) {
                return StreamEnd::readerGone;
            }
            throw WriteRefused(failure.reason);
        }
        written += wanted;
        wanted = next;
    }
    return StreamEnd::countReached;
}

}  // namespace stream
