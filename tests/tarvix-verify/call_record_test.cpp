// What tarvix-verify takes from a result file, and the result files it refuses.
#include "tarvix-verify/call_record.h"

#include <gtest/gtest.h>

#include <string>

#include "result_file.h"
#include "tarvix-verify/file_check.h"

namespace {

using namespace verify;
using testsupport::resultFile;

const std::string dummy =
    R"({"name": "Dummy Byte/threads:1", "label": "Dummy Byte", "threads": 1})";
const std::string chacha = R"({"name": "ChaCha20/threads:1", "label": "ChaCha20", "threads": 1})";

std::string twister(int threads, const std::string& offsets) {
    std::string workers;
    std::size_t at = 0;
    for (int worker = 0; worker < threads; ++worker) {
        const std::size_t comma = offsets.find(',', at);
        const std::string offset = offsets.substr(at, comma - at);
        at = comma + 1;
        workers += std::string(worker ? "," : "") + R"({"file_offset": )" + offset +
                   R"(, "start_state": ["1f", "FFFFFFFFFFFFFFFF"]})";
    }
    return R"({"name": "Mersenne-Twister/threads:)" + std::to_string(threads) +
           R"(", "label": "Mersenne-Twister", "threads": )" + std::to_string(threads) +
           R"(, "file": "mt.dat", "workers": [)" + workers + "]}";
}

TEST(CallRecord, ReadsTheSettingsAndEveryRunThatWroteAFile) {
    const CallRecord record =
        readCallRecord(resultFile(dummy + "," + twister(1, "0") + "," + chacha));
    EXPECT_EQ(record.bufferBytes, 1048576u);
    EXPECT_EQ(record.iterations, 3u);
    EXPECT_FALSE(record.append);
    EXPECT_TRUE(record.wroteFiles);
    ASSERT_EQ(record.runs.size(), 2u);  // the dummy writes none

    const RecordedRun& recorded = record.runs[0];
    EXPECT_EQ(recorded.name, "Mersenne-Twister/threads:1");
    EXPECT_EQ(recorded.file, "mt.dat");
    ASSERT_NE(recorded.generator, nullptr);
    EXPECT_EQ(recorded.generator->name, "mt");
    ASSERT_EQ(recorded.workers.size(), 1u);
    EXPECT_EQ(recorded.workers[0].fileOffset, 0u);
    EXPECT_EQ(recorded.workers[0].startState,
              (std::vector<std::uint64_t>{0x1f, 0xFFFFFFFFFFFFFFFF}));

    // The cipher records no state; its file is the one tarvix gives the run.
    EXPECT_EQ(record.runs[1].file, "chacha20.dat");
    EXPECT_FALSE(record.runs[1].generator);
    EXPECT_TRUE(record.runs[1].workers.empty());
}

// The entries of a tarvix that names each entry's run and file: the run decides the generator
// and the file is the one named, whatever the label's run writes; a null file is none, and a run
// that tarvix-verify does not know is read with the file it names, not reported as unknown.
TEST(CallRecord, TheNamedRunAndFileDecideWhereTheEntryNamesThem) {
    const std::string renamed =
        R"({"name": "Marsaglia/threads:1", "label": "Marsaglia", "run": "mwc", "threads": 1,
            "file": "renamed.dat", "workers": [{"file_offset": 0,
            "start_state": ["1", "2", "3", "4", "5"]}]})";
    const std::string dummyWithoutFile =
        R"({"name": "Dummy Byte/threads:1", "label": "Dummy Byte", "run": "dummy",
            "threads": 1, "file": null})";
    const std::string laterRun =
        R"({"name": "later/threads:1", "label": "later", "run": "later", "threads": 1,
            "file": "later.dat"})";
    const std::string laterRunWithoutFile =
        R"({"name": "quiet/threads:1", "label": "quiet", "run": "quiet", "threads": 1,
            "file": null})";
    const CallRecord record = readCallRecord(
        resultFile(renamed + "," + dummyWithoutFile + "," + laterRun + "," + laterRunWithoutFile));
    ASSERT_EQ(record.runs.size(), 2u);
    EXPECT_EQ(record.runs[0].file, "renamed.dat");
    ASSERT_NE(record.runs[0].generator, nullptr);
    EXPECT_EQ(record.runs[0].generator->name, "mwc");
    EXPECT_EQ(record.runs[1].file, "later.dat");
    EXPECT_EQ(record.runs[1].generator, nullptr);
    EXPECT_TRUE(record.runsWithoutKnownFile.empty());
}

TEST(CallRecord, NoWriteMeansNoFilesAndAnUnknownRunIsNamed) {
    const CallRecord record = readCallRecord(resultFile(
        R"({"name": "future/threads:1", "label": "future", "threads": 1})", false, false));
    EXPECT_FALSE(record.wroteFiles);
    EXPECT_TRUE(record.runs.empty());
    EXPECT_EQ(record.runsWithoutKnownFile, std::vector<std::string>{"future"});
}

TEST(CallRecord, RefusesAResultFileThatDoesNotSayWhatItNeeds) {
    const std::string goodRun = twister(1, "0");
    struct Case {
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {"{\"context\": ", "kein gültiges JSON"},
        {"[]", "kein JSON-Objekt"},
        {R"({"context": {"settings": {}}, "benchmarks": []})", "keine Ergebnisdatei von tarvix"},
        {resultFile(goodRun).replace(resultFile(goodRun).find("\"iterations\": 3"), 15,
                                     "\"iterations\": \"3\""),
         "\"context.settings.iterations\" ist keine ganze Zahl"},
        {resultFile(goodRun).replace(resultFile(goodRun).find("\"buffer_mbyte\": 1"), 17,
                                     "\"buffer_mbyte\": 0"),
         "liegt nicht über 0"},
        {resultFile(
             twister(2, "0,1048576")
                 .replace(twister(2, "0,1048576").find("\"threads\": 2"), 12, "\"threads\": 3")),
         "nennt 2 Worker, der Lauf hatte 3"},
        {resultFile(goodRun).replace(resultFile(goodRun).find("\"1f\""), 4, "\"1g\""),
         "keine Hexadezimalzahl"},
        {resultFile(goodRun).replace(resultFile(goodRun).find("\"1f\""), 4,
                                     "\"10000000000000000\""),
         "keine Hexadezimalzahl"},
        {resultFile(goodRun).replace(resultFile(goodRun).find("\"file_offset\": 0"), 16,
                                     "\"file_offset\": -1"),
         "weder null noch eine ganze Zahl"},
        {resultFile(goodRun).replace(resultFile(goodRun).find("Mersenne-Twister\", \"threads"), 16,
                                     "Twister"),
         "den Generator von \"Twister\" kennt tarvix-verify nicht"},
        {resultFile(goodRun).replace(resultFile(goodRun).find("\"file\""), 0, "\"run\": 7, "),
         "\"benchmarks[0].run\" ist keine Zeichenkette"},
        // A run whose label is another run's: which generator made the file is unclear.
        {resultFile(goodRun).replace(resultFile(goodRun).find("\"file\""), 0, "\"run\": \"mwc\", "),
         "\"benchmarks[0].run\" nennt den Lauf mwc, dessen Label nicht \"Mersenne-Twister\" ist"},
        {resultFile(goodRun).replace(resultFile(goodRun).find("\"mt.dat\""), 8, "7"),
         "\"benchmarks[0].file\" ist weder null noch eine Zeichenkette"},
        // A run with recorded states but no file to compare them with.
        {resultFile(goodRun).replace(resultFile(goodRun).find("\"mt.dat\""), 8, "null"),
         "\"benchmarks[0].file\" fehlt"},
    };
    for (const Case& c : cases) {
        try {
            readCallRecord(c.text);
            ADD_FAILURE() << "read: " << c.text;
        } catch (const RecordError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
                << error.what() << "\nwanted: " << c.reason;
        }
    }
}

// A result file names the files to read; one that names a path elsewhere is refused, so that no
// result file makes tarvix-verify read what lies outside the call's directory.
TEST(CallRecord, RefusesFileNamesThatLeadOutOfTheDirectory) {
    for (const std::string name :
         {"../mt.dat", "/etc/passwd", "sub/mt.dat", "..", ".", "", "a\\\\b"}) {
        const std::string text =
            resultFile(twister(1, "0").replace(twister(1, "0").find("mt.dat"), 6, name));
        EXPECT_THROW(readCallRecord(text), RecordError) << name;
    }
    EXPECT_TRUE(isPlainFileName("mt.dat"));
    EXPECT_TRUE(isPlainFileName("..mt.dat"));
    EXPECT_FALSE(isPlainFileName(std::string_view("mt\0.dat", 7)));
}

// Without --append each run empties its file: only the last run's buffers are in it. With it,
// every run's buffers are, at their offsets behind what the file held.
TEST(FilePlans, TheLastRunOfAFileOrWithAppendEveryRun) {
    const std::string runs = twister(1, "0") + "," + twister(2, "0,1048576") + "," + chacha;
    const auto plans = planFiles(readCallRecord(resultFile(runs)));
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[0].name, "mt.dat");
    EXPECT_TRUE(plans[0].streamsRecorded);
    ASSERT_EQ(plans[0].buffers.size(), 2u);
    EXPECT_EQ(plans[0].buffers[1].run, "Mersenne-Twister/threads:2");
    EXPECT_EQ(plans[0].buffers[1].worker, 1u);
    EXPECT_EQ(plans[0].buffers[1].offset, 1048576u);
    EXPECT_EQ(plans[0].skippedBytes, 2 * 1048576u);
    EXPECT_EQ(plans[0].recordedEnd, 2 * 1048576u);
    EXPECT_EQ(plans[1].name, "chacha20.dat");
    EXPECT_FALSE(plans[1].streamsRecorded);

    const std::string appended = twister(1, "7") + "," + twister(2, "1048583,2097159");
    const auto appendedPlans = planFiles(readCallRecord(resultFile(appended, true)));
    ASSERT_EQ(appendedPlans[0].buffers.size(), 3u);
    EXPECT_EQ(appendedPlans[0].buffers[0].offset, 7u);
    EXPECT_EQ(appendedPlans[0].buffers[0].run, "Mersenne-Twister/threads:1");
    EXPECT_EQ(appendedPlans[0].recordedEnd, 7 + 3 * 1048576u);

    // A worker that wrote no file (a device in its place) has nothing to compare.
    const auto unwritten = planFiles(readCallRecord(resultFile(twister(1, "null"))));
    EXPECT_TRUE(unwritten[0].buffers.empty());
    EXPECT_FALSE(unwritten[0].recordedEnd);

    // Buffers on top of each other: the record contradicts itself.
    const std::string overlapping = twister(2, "0,1000");
    EXPECT_THROW(planFiles(readCallRecord(resultFile(overlapping))), RecordError);
}

}  // namespace
