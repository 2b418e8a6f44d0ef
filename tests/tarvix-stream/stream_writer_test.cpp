// The fill-and-write routine: the count met to the byte, the blocks joined without a gap, the
// reader's close as an end, every other refusal as a failure, and the catalogue's sources, whose
// bytes are the fill pass of tarvix's workers.
#include "tarvix-stream/stream_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "generators/bulk_fill.h"
#include "generators/catalogue.h"
#include "platform/process_setup.h"
#include "support/case_names.h"
#include "support/process.h"
#include "tarvix-stream/catalogue_sources.h"

namespace {

// Values that tell where they stand: the n-th 32-bit value is n, so that a block that repeated,
// dropped or shifted any shows.
class CountingSource final : public stream::ByteSource {
  public:
    std::size_t valueBytes() const override { return 4; }
    stream::StartState startState() const override { return {}; }
    void fill(std::span<std::uint8_t> bytes) override {
        EXPECT_EQ(bytes.size() % 4, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes.data()) % 4, 0u);
        for (std::size_t at = 0; at < bytes.size(); at += 4) {
            std::memcpy(bytes.data() + at, &next_, 4);
            ++next_;
        }
        filled_ += bytes.size();
    }
    std::uint64_t filled() const { return filled_; }

  private:
    std::uint32_t next_ = 0;
    std::uint64_t filled_ = 0;
};

std::string countingBytes(std::size_t bytes) {
    std::string expected((bytes + 3) / 4 * 4, '\0');
    for (std::uint32_t n = 0; n < expected.size() / 4; ++n) {
        std::memcpy(expected.data() + 4 * n, &n, 4);
    }
    return expected.substr(0, bytes);
}

// A file of the test's directory, open for writing.
class OutputFile {
  public:
    explicit OutputFile(const std::filesystem::path& path)
        : path_(path), descriptor_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)) {}
    ~OutputFile() { close(descriptor_); }
    int descriptor() const { return descriptor_; }
    std::string bytes() const { return testsupport::readFile(path_); }

  private:
    std::filesystem::path path_;
    int descriptor_;
};

struct CountCase {
    const char* name;
    std::uint64_t bytes;
};
using testsupport::PrintTo;

class ByteCount : public testing::TestWithParam<CountCase> {};

TEST_P(ByteCount, IsMetExactlyByWholeValuesAndTheFirstBytesOfTheLast) {
    testsupport::TemporaryDirectory directory;
    OutputFile file(directory.path() / "stream.bin");
    CountingSource source;
    EXPECT_EQ(stream::writeStream(source, file.descriptor(), GetParam().bytes),
              stream::StreamEnd::countReached);
    EXPECT_EQ(file.bytes(), countingBytes(GetParam().bytes));
    // No value drawn beyond the last one written from.
    EXPECT_EQ(source.filled(), (GetParam().bytes + 3) / 4 * 4);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ByteCount,
    testing::Values(CountCase{"nothing", 0}, CountCase{"one_byte", 1},
                    CountCase{"inside_the_second_value", 6},
                    CountCase{"one_block", stream::blockBytes},
                    CountCase{"a_block_and_a_cut_value", stream::blockBytes + 3},
                    CountCase{"three_blocks_and_a_value", 3 * stream::blockBytes + 4}),
    testsupport::caseName);

TEST(StreamWriter, EndsWithoutAFailureWhenTheReaderHasClosedThePipe) {
    // As the program does at its start, so that the write fails instead of ending the process.
    platform::ignoreWriteSignals();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    CountingSource source;
    // A stream without a count ends only so; the test itself would not end otherwise.
    EXPECT_EQ(stream::writeStream(source, ends[1], std::nullopt), stream::StreamEnd::readerGone);
    close(ends[1]);
}

// The counting source, telling how many of its fills have begun.
class AnnouncingSource final : public stream::ByteSource {
  public:
    std::size_t valueBytes() const override { return counting_.valueBytes(); }
    stream::StartState startState() const override { return {}; }
    void fill(std::span<std::uint8_t> bytes) override {
        ++begun_;
        counting_.fill(bytes);
    }
    int begun() const { return begun_; }

  private:
    CountingSource counting_;
    std::atomic<int> begun_ = 0;
};

TEST(StreamWriter, FillsTheNextBlockWhileTheOneBeforeIsWritten) {
    platform::ignoreWriteSignals();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    AnnouncingSource source;
    // The reader takes nothing until the second fill has begun: a routine that filled only
    // between its writes would wait in the first write, which the pipe cannot take whole, until
    // the reader gives up.
    bool secondFillBeganDuringFirstWrite = false;
    std::string read;
    std::thread reader([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (source.begun() < 2 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        secondFillBeganDuringFirstWrite = source.begun() >= 2;
        char piece[65536];
        for (ssize_t count; (count = ::read(ends[0], piece, sizeof piece)) > 0;) {
            read.append(piece, static_cast<std::size_t>(count));
        }
    });
    const std::uint64_t bytes = 2 * stream::blockBytes + 1;
    EXPECT_EQ(stream::writeStream(source, ends[1], bytes), stream::StreamEnd::countReached);
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_TRUE(secondFillBeganDuringFirstWrite);
    EXPECT_TRUE(read == countingBytes(bytes));
}

// A fill that fails ends the stream with its failure, whichever block it was filling.
class FailingSource final : public stream::ByteSource {
  public:
    explicit FailingSource(int failingFill) : failingFill_(failingFill) {}
    std::size_t valueBytes() const override { return 1; }
    stream::StartState startState() const override { return {}; }
    void fill(std::span<std::uint8_t> bytes) override {
        if (++fills_ == failingFill_) {
            throw std::runtime_error("fill " + std::to_string(fills_) + " failed");
        }
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{7});
    }

  private:
    int failingFill_;
    int fills_ = 0;
};

TEST(StreamWriter, AFillThatFailsEndsTheStreamWithItsFailure) {
    for (const int failing : {1, 2, 3}) {
        testsupport::TemporaryDirectory directory;
        OutputFile file(directory.path() / "stream.bin");
        FailingSource source(failing);
        try {
            stream::writeStream(source, file.descriptor(), 5 * stream::blockBytes);
            ADD_FAILURE() << "no failure from fill " << failing;
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(std::string(failure.what()), "fill " + std::to_string(failing) + " failed");
        }
        // Only the blocks filled before the failing one are written.
        EXPECT_EQ(file.bytes(), std::string((failing - 1) * stream::blockBytes, '\x07'));
    }
}

TEST(StreamWriter, AnyOtherRefusalIsAFailureWithTheSystemsWords) {
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    CountingSource source;
    try {
        stream::writeStream(source, full, 10);
        ADD_FAILURE() << "no failure";
    } catch (const stream::WriteRefused& refused) {
        EXPECT_EQ(std::string(refused.what()), std::strerror(ENOSPC));
    }
    close(full);
}

// A source of the catalogue writes, from a state given back, what the worker's fill pass makes
// of a generator restored to the same state; its start state is what the generator records.
TEST(CatalogueSources, EveryRecordingGeneratorStreamsItsFillPassFromTheStateGiven) {
    generators::describeCatalogue([]<typename G>(const generators::Listed<G>& listed) -> int {
        if constexpr (generators::RecordsItsState<G>) {
            SCOPED_TRACE(std::string(listed.entry.name));
            const std::vector<std::uint64_t> state = G().stateWords();
            const auto source = stream::catalogueSource(listed.entry, state);
            const stream::StartState start = source->startState();
            EXPECT_EQ(start.kind, stream::StartState::Kind::recorded);
            EXPECT_EQ(start.words, state);

            G restored;
            EXPECT_TRUE(restored.restoreStateWords(state));
            constexpr std::size_t bytes = 3 * stream::blockBytes + 24;
            std::vector<typename G::ValueType> expected(bytes / sizeof(typename G::ValueType));
            generators::fillValuesFrom(restored, expected.data(),
                                       static_cast<std::int64_t>(expected.size()));
            testsupport::TemporaryDirectory directory;
            OutputFile file(directory.path() / "stream.bin");
            stream::writeStream(*source, file.descriptor(), bytes);
            EXPECT_TRUE(file.bytes() ==
                        std::string(reinterpret_cast<const char*>(expected.data()), bytes));
        }
        return 0;
    });
}

TEST(CatalogueSources, StatesThatAreNoneAreRefusedAsIsAStateForAGeneratorWithout) {
    const generators::CatalogueEntry& mt = *generators::entryNamed("mt");
    std::vector<std::uint64_t> words = stream::catalogueSource(mt)->startState().words;
    ASSERT_EQ(words.size(), 625u);
    const std::vector<std::vector<std::uint64_t>> refused = {
        {},
        std::vector<std::uint64_t>(words.begin(), words.end() - 1),
        [&] {
            auto wide = words;
            wide[3] = std::uint64_t{1} << 32;
            return wide;
        }(),
        [&] {
            auto beyond = words;
            beyond.back() = 625;
            return beyond;
        }()};
    for (const auto& state : refused) {
        EXPECT_THROW(stream::catalogueSource(mt, state), stream::StateRefused) << state.size();
    }
    const std::vector<std::uint64_t> one{1};
    EXPECT_THROW(stream::catalogueSource(*generators::entryNamed("chacha20"), one),
                 stream::StateRefused);
}

TEST(CatalogueSources, OnlyTheDummysStreamIsTheSameEveryTimeWithoutAState) {
    for (const generators::CatalogueEntry& entry : generators::catalogue) {
        if (!entry.built() || entry.instruction != generators::Instruction::none) {
            continue;
        }
        const stream::StartState::Kind kind = stream::catalogueSource(entry)->startState().kind;
        EXPECT_EQ(kind, entry.recordsItsState() ? stream::StartState::Kind::recorded
                        : entry.name == "dummy" ? stream::StartState::Kind::constant
                                                : stream::StartState::Kind::unrecorded)
            << entry.name;
    }
}

}  // namespace
