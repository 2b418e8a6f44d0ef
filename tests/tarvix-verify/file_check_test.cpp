// A file against its recorded workers: the stream of each generator that records its state, made
// anew from a start state and compared with a file written as a worker writes it, and what a
// changed, short or longer file, a refused state or a missing file give.
#include "tarvix-verify/file_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "generators/catalogue.h"
#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "generators/pcg64.h"
#include "generators/xoshiro256.h"
#include "support/process.h"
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

// A call's file of `workers` workers behind `before` bytes that the file held, and its plan.
struct WrittenFile {
    FilePlan plan;
    std::vector<std::uint8_t> bytes;
};

WrittenFile writeFile(const Case& c, const fs::path& directory, std::size_t bufferBytes, int passes,
                      int workers, std::size_t before = 0) {
    WrittenFile file{{"run.dat", true, {}, (passes - 1) * std::uint64_t{bufferBytes}, {}},
                     std::vector<std::uint8_t>(before, 0x5A)};
    for (int i = 0; i < workers; ++i) {
        const WrittenWorker worker = c.write(bufferBytes, passes);
        file.plan.buffers.push_back({"run/threads:" + std::to_string(workers),
                                     static_cast<std::size_t>(i), generatorOfRun(c.run),
                                     worker.state, file.bytes.size(), bufferBytes});
        file.bytes.insert(file.bytes.end(), worker.bytes.begin(), worker.bytes.end());
    }
    file.plan.recordedEnd = file.bytes.size();
    testsupport::writeFile(directory / "run.dat",
                           std::string(file.bytes.begin(), file.bytes.end()));
    return file;
}

void rewrite(const fs::path& directory, const std::vector<std::uint8_t>& bytes) {
    testsupport::writeFile(directory / "run.dat", std::string(bytes.begin(), bytes.end()));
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

// The stream of a generator whose state stays unrecorded cannot be made.
TEST(FileCheck, AGeneratorWithoutRecordedStateHasNoStream) {
    EXPECT_THROW(expectedStream(*generatorOfRun("chacha20"), {}, 0), StateError);
    EXPECT_THROW(expectedStream(*generatorOfRun("dummy"), {}, 0), StateError);
}

// Buffers larger than what is read at a time, behind bytes the file held before (--append):
// each is compared from its own offset, across the pieces in which the file is read.
TEST(FileCheck, BuffersAcrossThePiecesReadAtOffsetsOfAnySize) {
    testsupport::TemporaryDirectory directory;
    constexpr std::size_t bufferBytes = 5 << 20;
    WrittenFile file = writeFile(cases[2], directory.path(), bufferBytes, 2, 2, 7);
    EXPECT_TRUE(checkFile(file.plan, directory.path()).streamsMatch());

    const std::size_t changed = 7 + bufferBytes + (4 << 20) + 3;
    file.bytes[changed] ^= 0x80;
    rewrite(directory.path(), file.bytes);
    EXPECT_EQ(checkFile(file.plan, directory.path()).buffers[1].firstDifference, changed);
}

TEST(FileCheck, AShortFileDiffersWhereItEndsALongerOneWhereTheRecordedBytesEnd) {
    testsupport::TemporaryDirectory directory;
    constexpr std::size_t bufferBytes = 65536;
    WrittenFile file = writeFile(cases[3], directory.path(), bufferBytes, 2, 2);
    const std::vector<std::uint8_t> whole = file.bytes;

    file.bytes.resize(bufferBytes + 100);
    rewrite(directory.path(), file.bytes);
    const FileReport shortReport = checkFile(file.plan, directory.path());
    EXPECT_FALSE(shortReport.buffers[0].firstDifference);
    EXPECT_EQ(shortReport.buffers[1].firstDifference, bufferBytes + 100);
    EXPECT_NE(consoleLine(shortReport).find("ab Byte 65636 (Dateiende)"), std::string::npos)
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
    EXPECT_FALSE(longReport.buffers[1].firstDifference);
    EXPECT_EQ(longReport.unrecordedFrom, 2 * bufferBytes);
    EXPECT_FALSE(longReport.streamsMatch());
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

TEST(FileCheck, AMissingFileOrADirectoryInItsPlaceIsAnError) {
    testsupport::TemporaryDirectory directory;
    const FilePlan plan{"run.dat", false, {}, 0, {}};
    try {
        checkFile(plan, directory.path());
        ADD_FAILURE() << "checked";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(),
                     "FEHLER: Öffnen von run.dat fehlgeschlagen: No such file or directory.");
    }
    fs::create_directory(directory.path() / "run.dat");
    try {
        checkFile(plan, directory.path());
        ADD_FAILURE() << "checked";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), "FEHLER: run.dat ist keine gewöhnliche Datei.");
    }
}

}  // namespace
