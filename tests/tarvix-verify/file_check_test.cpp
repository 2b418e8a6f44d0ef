// A file against its plan: the stream of each generator that records its state, made anew from a
// start state (by a jump or by drawing) and compared with a file written as a worker writes it;
// what a changed, short or longer file, a refused state or skip, a file that is no regular one,
// equal start states and a file copied into another's place give; and the figures of a file read
// in pieces on the call's threads against those of its bytes in memory.
#include "tarvix-verify/file_check.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "generators/catalogue.h"
#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "generators/pcg64.h"
#include "generators/xoshiro256.h"
#include "support/process.h"
#include "tarvix-verify/call_record.h"
#include "tarvix-verify/expected_stream.h"
#include "tarvix-verify/report.h"

namespace {

using namespace verify;
namespace fs = std::filesystem;

// A worker of a run: its generator seeds itself, its state is recorded, and after `passes`
// passes of single draws over its buffer the buffer holds the last pass.
struct WrittenWorker {
    std::vector<std::uint64_t> state;
    std::vector<std::uint8_t> bytes;
};

template <typename G>
WrittenWorker writeWorker(std::size_t bufferBytes, int passes) {
    G generator;
    WrittenWorker worker{generator.stateWords(), {}};
    std::vector<typename G::ValueType> values(bufferBytes / sizeof(typename G::ValueType));
    for (int pass = 0; pass < passes; ++pass) {
        for (auto& value : values) {
            generator.get(value);
        }
    }
    worker.bytes.resize(bufferBytes);
    std::memcpy(worker.bytes.data(), values.data(), bufferBytes);
    return worker;
}

struct Case {
    // The run of tarvix whose generator it is.
    const char* run;
    WrittenWorker (*write)(std::size_t, int);
    const char* name;
};

const Case cases[] = {
    {"mwc", &writeWorker<generators::MultiplyWithCarry>, "Marsaglia"},
    {"mcg", &writeWorker<generators::MultiplicativeCongruential<1>>, "MCG"},
    {"mt", &writeWorker<generators::MersenneTwister>, "MersenneTwister"},
    {"xoshiro256", &writeWorker<generators::Xoshiro256StarStar>, "xoshiro256"},
    {"pcg64", &writeWorker<generators::Pcg64>, "PCG64"},
};

// A call's file of `workers` workers behind `before` bytes that the file held (--append), and its
// plan, as planFiles makes it.
struct WrittenFile {
    FilePlan plan;
    std::vector<std::uint8_t> bytes;
};

FilePlan emptyPlan(std::string name, std::size_t bufferBytes, int passes, std::size_t before) {
    FilePlan plan;
    plan.name = std::move(name);
    plan.earlierBytes = before;
    plan.skippedPasses = static_cast<std::uint64_t>(passes - 1);
    plan.bufferBytes = bufferBytes;
    return plan;
}

WrittenFile writeFile(const Case& c, const fs::path& directory, std::size_t bufferBytes, int passes,
                      int workers, std::size_t before = 0) {
    WrittenFile file{emptyPlan("run.dat", bufferBytes, passes, before),
                     std::vector<std::uint8_t>(before, 0x5A)};
    file.plan.streamsRecorded = true;
    for (int i = 0; i < workers; ++i) {
        // Workers that start alike are a finding of their own, which MCG's 256 seeds give once in
        // 256 pairs: each worker here starts apart from the ones before.
        WrittenWorker worker = c.write(bufferBytes, passes);
        while (std::ranges::any_of(file.plan.buffers, [&](const PlannedBuffer& earlier) {
            return earlier.startState == worker.state;
        })) {
            worker = c.write(bufferBytes, passes);
        }
        file.plan.buffers.push_back({"run/threads:" + std::to_string(workers),
                                     static_cast<std::size_t>(i), file.bytes.size() - before,
                                     bufferBytes, generatorOfRun(c.run), worker.state});
        file.bytes.insert(file.bytes.end(), worker.bytes.begin(), worker.bytes.end());
    }
    file.plan.callBytes = file.bytes.size() - before;
    testsupport::writeFile(directory / "run.dat",
                           std::string(file.bytes.begin(), file.bytes.end()));
    return file;
}

void rewrite(const fs::path& directory, const std::vector<std::uint8_t>& bytes,
             const std::string& name = "run.dat") {
    testsupport::writeFile(directory / name, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<std::uint8_t>(random()); });
    return bytes;
}

// The plan of a file of one run that records no states: `workers` buffers from the first byte.
FilePlan unrecordedPlan(const std::string& name, std::size_t bufferBytes, int workers) {
    FilePlan plan = emptyPlan(name, bufferBytes, 1, 0);
    for (int i = 0; i < workers; ++i) {
        plan.buffers.push_back({"cipher/threads:" + std::to_string(workers),
                                static_cast<std::size_t>(i),
                                i * std::uint64_t{bufferBytes},
                                bufferBytes,
                                nullptr,
                                {}});
    }
    plan.callBytes = workers * std::uint64_t{bufferBytes};
    return plan;
}

class EveryGenerator : public testing::TestWithParam<Case> {};

TEST_P(EveryGenerator, ItsWorkersStreamsMadeAnewAreTheFileAndOneChangedByteIsFound) {
    testsupport::TemporaryDirectory directory;
    constexpr std::size_t bufferBytes = 65536;
    WrittenFile file = writeFile(GetParam(), directory.path(), bufferBytes, 3, 2);

    const FileReport report = checkFile(file.plan, directory.path());
    EXPECT_EQ(report.size, 2 * bufferBytes);
    ASSERT_EQ(report.buffers.size(), 2u);
    EXPECT_TRUE(report.streamsMatch());
    EXPECT_TRUE(report.layoutHolds());
    EXPECT_TRUE(report.equalStarts.empty());
    EXPECT_FALSE(report.buffers[0].firstDifference);
    EXPECT_FALSE(report.buffers[1].firstDifference);

    const std::size_t changed = bufferBytes + 12345;
    file.bytes[changed] ^= 0x01;
    rewrite(directory.path(), file.bytes);
    const FileReport changedReport = checkFile(file.plan, directory.path());
    EXPECT_FALSE(changedReport.streamsMatch());
    EXPECT_FALSE(changedReport.passed());
    EXPECT_FALSE(changedReport.buffers[0].firstDifference);
    EXPECT_EQ(changedReport.buffers[1].firstDifference, changed);
}

INSTANTIATE_TEST_SUITE_P(Generators, EveryGenerator, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& c) { return c.param.name; });

// A generator added to the catalogue with a recorded state needs its case above.
TEST(FileCheck, TheCasesCoverEveryGeneratorThatRecordsItsState) {
    std::set<std::string> recording;
    for (const generators::CatalogueEntry& generator : generators::catalogue) {
        if (generator.recordsItsState()) {
            recording.emplace(generator.name);
        }
    }
    std::set<std::string> covered;
    for (const Case& c : cases) {
        covered.emplace(c.run);
    }
    EXPECT_EQ(covered, recording);
}

// The stream of a generator whose state stays unrecorded cannot be made; of the others, only the
// Mersenne Twister draws what it skips.
TEST(FileCheck, AGeneratorWithoutRecordedStateHasNoStreamAndOnlyTheTwisterDrawsItsSkip) {
    EXPECT_THROW(expectedStream(*generatorOfRun("chacha20"), {}, 0), StateError);
    EXPECT_THROW(expectedStream(*generatorOfRun("dummy"), {}, 0), StateError);
    for (const Case& c : cases) {
        EXPECT_EQ(jumpsAhead(*generatorOfRun(c.run)), std::string(c.run) != "mt") << c.run;
    }
}

// Buffers larger than a chunk of pieces, behind an odd number of bytes the file held before
// (--append): each is compared from its own offset, its values made where they do not lie on
// their alignment, across the pieces and chunks in which the file is read.
TEST(FileCheck, BuffersAcrossThePiecesReadAtOffsetsOfAnySize) {
    testsupport::TemporaryDirectory directory;
    constexpr std::size_t bufferBytes = 5 << 20;
    WrittenFile file = writeFile(cases[4], directory.path(), bufferBytes, 2, 2, 7);
    const FileReport report = checkFile(file.plan, directory.path());
    EXPECT_TRUE(report.streamsMatch());
    EXPECT_TRUE(report.layoutHolds());
    EXPECT_EQ(report.earlierBytes, 7u);

    const std::size_t changed = 7 + bufferBytes + (4 << 20) + 3;
    file.bytes[changed] ^= 0x80;
    rewrite(directory.path(), file.bytes);
    EXPECT_EQ(checkFile(file.plan, directory.path()).buffers[1].firstDifference, changed);
}

TEST(FileCheck, AShortFileDiffersWhereItEndsALongerOneHasBytesNoRunWrote) {
    testsupport::TemporaryDirectory directory;
    constexpr std::size_t bufferBytes = 65536;
    WrittenFile file = writeFile(cases[3], directory.path(), bufferBytes, 2, 2);
    const std::vector<std::uint8_t> whole = file.bytes;

    file.bytes.resize(bufferBytes + 100);
    rewrite(directory.path(), file.bytes);
    const FileReport shortReport = checkFile(file.plan, directory.path());
    EXPECT_FALSE(shortReport.buffers[0].firstDifference);
    EXPECT_EQ(shortReport.buffers[1].firstDifference, bufferBytes + 100);
    EXPECT_TRUE(shortReport.shorterThanRecorded());
    EXPECT_NE(consoleLine(shortReport)
                  .find("ab Byte 65636 (Dateiende); kürzer als aufgezeichnet "
                        "(65636 von 131072 Bytes); FIPS"),
              std::string::npos)
        << consoleLine(shortReport);

    // The first worker's buffer cut off, the second's not even begun: its first byte is missing.
    file.bytes.resize(bufferBytes / 2);
    rewrite(directory.path(), file.bytes);
    const FileReport cutReport = checkFile(file.plan, directory.path());
    EXPECT_EQ(cutReport.buffers[0].firstDifference, bufferBytes / 2);
    EXPECT_EQ(cutReport.buffers[1].firstDifference, bufferBytes);

    file.bytes = whole;
    file.bytes.push_back(0);
    rewrite(directory.path(), file.bytes);
    const FileReport longReport = checkFile(file.plan, directory.path());
    EXPECT_TRUE(longReport.streamsMatch());
    EXPECT_EQ(longReport.unrecordedFrom(), 2 * bufferBytes);
    EXPECT_FALSE(longReport.layoutHolds());
    EXPECT_FALSE(longReport.passed());
    EXPECT_NE(consoleLine(longReport)
                  .find("länger als aufgezeichnet (ab Byte 131072 schrieb "
                        "kein Lauf)"),
              std::string::npos)
        << consoleLine(longReport);
}

// The runs without recorded states are held to their lengths too, and so are the bytes no run
// wrote between recorded buffers.
TEST(FileCheck, EveryByteHasItsOwnerInFilesWithoutStreamsAndBetweenBuffers) {
    testsupport::TemporaryDirectory directory;
    const FilePlan plan = unrecordedPlan("cipher.dat", 65536, 2);
    rewrite(directory.path(), randomBytes(1000, 1), "cipher.dat");
    const FileReport cut = checkFile(plan, directory.path());
    EXPECT_TRUE(cut.shorterThanRecorded());
    EXPECT_FALSE(cut.passed());
    EXPECT_NE(consoleLine(cut).find("kein Startzustand aufgezeichnet; kürzer als aufgezeichnet "
                                    "(1000 von 131072 Bytes); "),
              std::string::npos)
        << consoleLine(cut);
    rewrite(directory.path(), {}, "cipher.dat");
    EXPECT_TRUE(checkFile(plan, directory.path()).shorterThanRecorded());

    WrittenFile file = writeFile(cases[2], directory.path(), 65536, 1, 1, 0);
    file.plan.unwritten.push_back({0, 4096, "Worker 0 von run/threads:1"});
    file.plan.buffers[0].offset = 4096;
    file.plan.callBytes += 4096;
    file.bytes.insert(file.bytes.begin(), 4096, 0);
    rewrite(directory.path(), file.bytes);
    const FileReport gap = checkFile(file.plan, directory.path());
    EXPECT_TRUE(gap.streamsMatch());
    EXPECT_FALSE(gap.layoutHolds());
    EXPECT_NE(consoleLine(gap).find("Bytes 0 bis 4095 vor dem Puffer von Worker 0 von "
                                    "run/threads:1 schrieb kein Lauf"),
              std::string::npos)
        << consoleLine(gap);
}

TEST(FileCheck, AStateThatNoStateOfTheGeneratorCouldBeIsAnError) {
    testsupport::TemporaryDirectory directory;
    WrittenFile file = writeFile(cases[2], directory.path(), 65536, 1, 1);
    file.plan.buffers[0].startState.back() = 625;  // the index beyond the block
    try {
        checkFile(file.plan, directory.path());
        ADD_FAILURE() << "checked";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(),
                     "FEHLER: Der Startzustand von Worker 0 von run/threads:1 ist kein Zustand "
                     "seines Generators.");
    }
}

// 2^31 - 3 passes of a MByte: the jumping generators are there at once, the Mersenne Twister would
// draw for weeks and refuses. Their streams then differ from the file of one pass; only the
// congruential generator's bytes, which repeat every 65536 values, are those of any number of
// passes of a MByte.
TEST(FileCheck, AnySkipIsAJumpWhereTheGeneratorHasOneAndTooLongADrawIsRefused) {
    testsupport::TemporaryDirectory directory;
    for (const Case& c : cases) {
        WrittenFile file = writeFile(c, directory.path(), 1 << 20, 1, 1);
        file.plan.skippedPasses = 2147483645;
        if (std::string(c.run) != "mt") {
            const FileReport report = checkFile(file.plan, directory.path());
            EXPECT_EQ(report.streamsMatch(), std::string(c.run) == "mcg") << c.run;
            continue;
        }
        try {
            checkFile(file.plan, directory.path());
            ADD_FAILURE() << "checked";
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "FEHLER: run.dat im Verzeichnis " + directory.path().string() +
                          ": Mersenne-Twister springt nicht voraus, und je Worker die 2147483645 "
                          "Durchläufe vor dem letzten neu zu ziehen (2.0 PiB) übersteigt die "
                          "Grenze von 1.0 TiB.");
        }
    }
}

TEST(FileCheck, WorkersWithOneStartStateAreNamed) {
    testsupport::TemporaryDirectory directory;
    WrittenFile file = writeFile(cases[0], directory.path(), 65536, 1, 3);
    file.plan.buffers[2].startState = file.plan.buffers[0].startState;
    std::copy_n(file.bytes.begin(), 65536, file.bytes.begin() + 2 * 65536);
    rewrite(directory.path(), file.bytes);
    const FileReport report = checkFile(file.plan, directory.path());
    EXPECT_TRUE(report.streamsMatch());
    ASSERT_EQ(report.equalStarts.size(), 1u);
    EXPECT_EQ(report.equalStarts[0].worker, "Worker 2 von run/threads:3");
    EXPECT_EQ(report.equalStarts[0].earlier, "Worker 0 von run/threads:3");
    EXPECT_FALSE(report.passed());
    EXPECT_NE(consoleLine(report).find("Worker 2 von run/threads:3 beginnt im Startzustand von "
                                       "Worker 0 von run/threads:3"),
              std::string::npos);
}

// A file whose run recorded states but wrote them into a device (file_offset null) proves no
// stream: it fails rather than passes unproved.
TEST(FileCheck, AFileOfARunWithoutOffsetsFails) {
    testsupport::TemporaryDirectory directory;
    FilePlan plan = unrecordedPlan("run.dat", 65536, 1);
    plan.streamsRecorded = true;
    plan.unplacedRuns = {"run/threads:1"};
    rewrite(directory.path(), randomBytes(65536, 2));
    const FileReport report = checkFile(plan, directory.path());
    EXPECT_FALSE(report.passed());
    EXPECT_TRUE(consoleLine(report).starts_with("run.dat: kein Worker in der Datei aufgezeichnet"));
}

// Neither a missing file nor what is no regular file is read, and nothing in a file's place makes
// the check wait; every line names the directory.
TEST(FileCheck, AMissingFileOrOneThatIsNoRegularFileIsAnErrorAtOnce) {
    testsupport::TemporaryDirectory directory;
    const fs::path& path = directory.path();
    const FilePlan plan = unrecordedPlan("run.dat", 65536, 1);
    const auto errorOf = [&] {
        try {
            checkFile(plan, path);
        } catch (const FileError& error) {
            return std::string(error.what());
        }
        return std::string("checked");
    };
    EXPECT_EQ(errorOf(), "FEHLER: Öffnen von run.dat im Verzeichnis " + path.string() +
                             " fehlgeschlagen: No such file or directory.");
    const std::string refused = "FEHLER: run.dat im Verzeichnis " + path.string() +
                                " ist keine gewöhnliche Datei, sondern ";
    fs::create_directory(path / "run.dat");
    EXPECT_EQ(errorOf(), refused + "ein Verzeichnis.");
    fs::remove(path / "run.dat");
    ASSERT_EQ(mkfifo((path / "run.dat").c_str(), 0600), 0);
    EXPECT_EQ(errorOf(), refused + "eine FIFO.");
    fs::remove(path / "run.dat");
    fs::create_symlink("/dev/zero", path / "run.dat");
    EXPECT_EQ(errorOf(), refused + "ein zeichenorientiertes Gerät.");
    fs::remove(path / "run.dat");
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (path / "run.dat").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(errorOf(), refused + "ein Socket.");
    close(listening);
}

// The figures of a file read in pieces by the call's threads are those of its bytes in memory,
// however the pieces and chunks fall: one piece, several chunks and a partial piece at the end.
TEST(FileCheck, TheFiguresOfAFileReadInPiecesAreThoseOfItsBytes) {
    testsupport::TemporaryDirectory directory;
    for (const std::size_t size : {std::size_t{3}, std::size_t{1279}, std::size_t{250004},
                                   std::size_t{250005}, std::size_t{8000000 + 4321}}) {
        std::vector<std::uint8_t> bytes = randomBytes(size, static_cast<unsigned>(size));
        // A stretch on the edges of the block tests' bounds, a short period and a repeat.
        if (size > 100000) {
            std::fill_n(bytes.begin() + 5004, 40, 0xFF);
            std::copy_n(bytes.begin() + 60000, 8192, bytes.begin() + size - 9000);
        }
        rewrite(directory.path(), bytes, "cipher.dat");
        const FileReport report =
            checkFile(unrecordedPlan("cipher.dat", size, 1), directory.path());
        const FileFigures inMemory = figuresOf(bytes);
        const FileFigures& read = report.figures;
        EXPECT_EQ(read.bytes.chiSquare, inMemory.bytes.chiSquare) << size;
        EXPECT_EQ(read.bytes.serialCorrelation, inMemory.bytes.serialCorrelation) << size;
        EXPECT_EQ(read.bytes.ones, inMemory.bytes.ones) << size;
        EXPECT_EQ(read.blocks.failedBlocks, inMemory.blocks.failedBlocks) << size;
        EXPECT_EQ(read.blocks.blocks, inMemory.blocks.blocks) << size;
        EXPECT_EQ(read.complexity.ofBit, inMemory.complexity.ofBit) << size;
        EXPECT_EQ(read.period, inMemory.period) << size;
        ASSERT_EQ(read.repeats.size(), inMemory.repeats.size()) << size;
        if (size > 100000) {
            ASSERT_EQ(read.repeats.size(), 1u);
            EXPECT_EQ(read.repeats[0].offset, size - 9000);
            EXPECT_EQ(read.repeats[0].earlier.offset, 60000u);
            EXPECT_GE(read.repeats[0].bytes, 8192u);
        }
    }
}

// Two files of one call, the second a copy of the first at an odd offset: the second names the
// first; so do the buffers of two workers with one stream.
TEST(FileCheck, RepeatsAcrossTheCallsFilesAndWorkersAreNamed) {
    testsupport::TemporaryDirectory directory;
    const std::vector<std::uint8_t> first = randomBytes(1 << 20, 3);
    std::vector<std::uint8_t> second = randomBytes(1 << 20, 4);
    std::copy_n(first.begin() + 100001, 300000, second.begin() + 77777);
    rewrite(directory.path(), first, "first.dat");
    rewrite(directory.path(), second, "second.dat");
    std::ostringstream notes;
    CallCheck call(directory.path(), notes, false);
    EXPECT_TRUE(call.check(unrecordedPlan("first.dat", 1 << 19, 2)).passed());
    const FileReport report = call.check(unrecordedPlan("second.dat", 1 << 19, 2));
    EXPECT_FALSE(report.passed());
    ASSERT_EQ(report.repeats.size(), 1u);
    EXPECT_EQ(report.repeats[0].offset, 77777u);
    EXPECT_EQ(report.repeats[0].bytes, 300000u);
    EXPECT_EQ(report.repeats[0].earlierFile, "first.dat");
    EXPECT_EQ(report.repeats[0].earlierOffset, 100001u);
    EXPECT_NE(consoleLine(report).find("; Bytes 77777 bis 377776 (Worker 0 von cipher/threads:2) "
                                       "wiederholen Bytes 100001 bis 400000 von first.dat; "),
              std::string::npos)
        << consoleLine(report);

    // Of four workers: where the buffer that repeats the one before it is half of the bytes at its
    // distance or more, that distance is the file's period.
    std::vector<std::uint8_t> copied = randomBytes(4 << 18, 5);
    std::copy_n(copied.begin(), 1 << 18, copied.begin() + (1 << 18));
    rewrite(directory.path(), copied, "workers.dat");
    const FileReport workers = call.check(unrecordedPlan("workers.dat", 1 << 18, 4));
    EXPECT_FALSE(workers.figures.period);
    ASSERT_EQ(workers.repeats.size(), 1u);
    EXPECT_EQ(workers.repeats[0].owner, "Worker 1 von cipher/threads:4");
    EXPECT_EQ(workers.repeats[0].earlierOwner, "Worker 0 von cipher/threads:4");
    EXPECT_EQ(workers.repeats[0].bytes, 1u << 18);
    EXPECT_EQ(notes.str(), "");
}

}  // namespace
