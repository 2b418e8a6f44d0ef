// The real tarvix program when the system's random source fails or stalls, played from outside
// the program: without getrandom (a seccomp filter answers ENOSYS), with a getrandom that is
// interrupted and delivers short, and with a ChaCha20 library call that fails. A source that
// cannot deliver ends the program with one German line and exit code 1, however many workers
// meet it at once; one that only stalls is asked again, and every worker gets seeds of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "program_output.h"
#include "support/case_names.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using e2e::oneMByte;
using testsupport::ExpectedRun;
using testsupport::PrintTo;
using testsupport::withResultsMasked;

// The seed source asks the system's random source unless it takes the hardware instruction,
// which it does on Intel's processors that have it.
bool seedsComeFromTheSystem() {
    return !testsupport::onThisMachine(false, false).hardwareInstruction;
}

// The console bytes of a run that ends without a result: its label, the status texts, and the
// line end in place of the result.
std::string runWithoutResult(const std::string& label) {
    return testsupport::labelField(label) + "Warm-up ..." + std::string(11, '\b') +
           "Generieren ..." + std::string(14, '\b') + "\n";
}

// The runs of a call up to the one labelled `label`, that one last.
std::vector<ExpectedRun> runsUpTo(const std::string& label, bool moreGenerators) {
    std::vector<ExpectedRun> runs;
    for (const ExpectedRun& run :
         testsupport::expectedRuns(testsupport::onThisMachine(false, moreGenerators))) {
        runs.push_back(run);
        if (run.label == label) {
            return runs;
        }
    }
    ADD_FAILURE() << label << " does not run here";
    return runs;
}

enum class Source {
    withoutGetrandom,     // the launcher's seccomp filter
    refusingChaCha20,     // the preloaded library call
    interruptedGetrandom  // the preloaded getrandom
};

class RandomSourceTest : public e2e::ProgramTest {
  protected:
    testsupport::ProcessResult runWith(Source source, const std::vector<std::string>& arguments) {
        testsupport::ProcessOptions options = this->options();
        const auto preload = [&options](const char* library) {
            options.environment["LD_PRELOAD"] = library;
            // AddressSanitizer wants its run time first among the libraries; the preloaded one
            // only stands in for the system.
            const char* asanOptions = std::getenv("ASAN_OPTIONS");
            options.environment["ASAN_OPTIONS"] =
                std::string(asanOptions != nullptr ? asanOptions : "") +
                ":verify_asan_link_order=0";
        };
        switch (source) {
            case Source::withoutGetrandom: {
                std::vector<std::string> words{TARVIX_PROGRAM};
                words.insert(words.end(), arguments.begin(), arguments.end());
                return testsupport::runProcess(WITHOUT_GETRANDOM, words, options);
            }
            case Source::refusingChaCha20:
#ifdef REFUSING_CHACHA20
                preload(REFUSING_CHACHA20);
#endif
                break;
            case Source::interruptedGetrandom:
                preload(INTERRUPTED_GETRANDOM);
                break;
        }
        return testsupport::runProcess(TARVIX_PROGRAM, arguments, options);
    }

    // The file's `parts` equal pieces, one per worker.
    std::vector<std::string> buffersOf(const std::string& fileName, int parts) const {
        const std::string bytes = testsupport::readFile(file(fileName));
        const std::size_t size = bytes.size() / static_cast<std::size_t>(parts);
        std::vector<std::string> buffers;
        for (int i = 0; i < parts; ++i) {
            buffers.push_back(bytes.substr(static_cast<std::size_t>(i) * size, size));
        }
        return buffers;
    }
};

struct FailureCase {
    const char* name;
    Source source;
    bool moreGenerators;
    int threads;
    bool needsSeedsFromTheSystem;
    bool needsCipherRuns;
    std::string failedRun;  // the label of the run that cannot go on
    std::string standardError;
};

class FailingSourceTest : public RandomSourceTest,
                          public ::testing::WithParamInterface<FailureCase> {};

// The runs before the failing one print their lines and leave their files; the failing run ends
// its line without a result and never writes its file, which the call made and removes again; no
// later run starts.
TEST_P(FailingSourceTest, EndsTheProgramWithOneLineAtTheRunThatCannotGoOn) {
    const FailureCase& c = GetParam();
    if (c.needsSeedsFromTheSystem && !seedsComeFromTheSystem()) {
        GTEST_SKIP() << "the seed source takes the hardware instruction on this processor";
    }
    if (c.needsCipherRuns && !TARVIX_CIPHER_GENERATORS) {
        GTEST_SKIP() << "this build has no cipher runs";
    }
    std::vector<std::string> arguments{"-n", "1", "-i", "1", "-t", std::to_string(c.threads)};
    if (c.moreGenerators) {
        arguments.push_back("--more-generators");
    }
    const auto result = runWith(c.source, arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, c.standardError);

    std::vector<ExpectedRun> runs = runsUpTo(c.failedRun, c.moreGenerators);
    const ExpectedRun failed = runs.back();
    runs.pop_back();
    EXPECT_EQ(withResultsMasked(result.standardOutput),
              testsupport::runsText(runs, c.threads, true) + runWithoutResult(failed.label));
    std::size_t files = 0;
    for (const ExpectedRun& run : runs) {
        if (!run.fileName.empty()) {
            EXPECT_EQ(fs::file_size(file(run.fileName)), c.threads * oneMByte);
            ++files;
        }
    }
    if (!failed.fileName.empty()) {
        EXPECT_FALSE(fs::exists(file(failed.fileName)));
    }
    EXPECT_EQ(testsupport::entriesIn(directory_.path()), files);
}

const std::string noSeeds = "FEHLER: Die Zufallsquelle des Systems liefert keine Startwerte.\n";

INSTANTIATE_TEST_SUITE_P(
    Sources, FailingSourceTest,
    ::testing::Values(
        // Every worker of the first run meets the missing source at once: one line all the same.
        FailureCase{"NoSeedsForFourWorkersAtOnce", Source::withoutGetrandom, false, 4, true, false,
                    "Dummy Byte", noSeeds},
        FailureCase{"NoSeedsWithTheAddedGenerators", Source::withoutGetrandom, true, 2, true, false,
                    "Dummy Byte", noSeeds},
        FailureCase{"ChaCha20CallThatFails", Source::refusingChaCha20, true, 2, false, true,
                    "ChaCha20", "FEHLER: libsodium (ChaCha20) liefert keine Zufallswerte.\n"}),
    testsupport::caseName);

// Asked again after every interruption and every short delivery, the source gives each worker
// seeds of its own: no two workers' buffers are alike. The congruential generator has only 256
// seeds, so two of its workers may share one by chance; all four not.
TEST_F(RandomSourceTest, AnInterruptedSourceThatDeliversShortIsAskedAgain) {
    const auto result = runWith(Source::interruptedGetrandom,
                                {"--more-generators", "-n", "1", "-i", "1", "-t", "4"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    for (const ExpectedRun& run :
         testsupport::expectedRuns(testsupport::onThisMachine(false, true))) {
        if (run.fileName.empty()) {
            continue;
        }
        const std::vector<std::string> buffers = buffersOf(run.fileName, 4);
        ASSERT_EQ(buffers[0].size(), oneMByte) << run.fileName;
        const std::set<std::string> distinct(buffers.begin(), buffers.end());
        if (run.fileName == "mcg.dat") {
            EXPECT_GT(distinct.size(), 1u) << run.fileName;
        } else {
            EXPECT_EQ(distinct.size(), 4u) << run.fileName;
        }
    }
}

}  // namespace
