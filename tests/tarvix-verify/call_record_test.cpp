// What tarvix-verify takes from a result file, and the result files it refuses.
#include "tarvix-verify/call_record.h"

#include <gtest/gtest.h>

#include <string>

#include "result_file.h"
#include "tarvix-verify/file_plan.h"

namespace {

using namespace verify;
using testsupport::resultFile;

const std::string dummy =
    R"({"name": "Dummy Byte/threads:1", "label": "Dummy Byte", "threads": 1})";
const std::string chacha = R"({"name": "ChaCha20/threads:1", "label": "ChaCha20", "threads": 1})";

// One run with a worker per thread. `offsets` holds their file offsets separated by commas and
// goes into the JSON as it stands, so "null" works as well as a number.
std::string twister(int threads, const std::string& offsets) {
    std::string workers;
    std::size_t at = 0;
    for (int worker = 0; worker < threads; ++worker) {
        const std::size_t comma = offsets.find(',', at);
        // At the last offset `comma` is npos, and substr cuts the too large length at the end of
        // the text. `at` then wraps to 0, so a list shorter than `threads` would start over from
        // its first offset.
        const std::string offset = offsets.substr(at, comma - at);
        at = comma + 1;
        // The two state words cover a short one in lower case and the largest 64-bit one in upper
        // case. A real state of this generator is far longer, but reading takes the words without
        // counting them.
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
    // The run is listed by its label, not by its name "future/threads:1".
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
         "\"context.settings.buffer_mbyte\" ist 0, tarvix schreibt 1 bis 2147483647"},
        // Beyond what tarvix's options take: (iterations - 1) times the buffer would wrap.
        {resultFile(goodRun).replace(resultFile(goodRun).find("\"iterations\": 3"), 15,
                                     "\"iterations\": 17592186044417"),
         "\"context.settings.iterations\" ist 17592186044417, tarvix schreibt 1 bis 2147483647"},
        {resultFile(goodRun).replace(resultFile(goodRun).find("\"buffer_mbyte\": 1"), 17,
                                     "\"buffer_mbyte\": 2147483648"),
         "\"context.settings.buffer_mbyte\" ist 2147483648"},
        {resultFile(goodRun).replace(resultFile(goodRun).find("\"threads\": 1"), 12,
                                     "\"threads\": 0"),
         "\"benchmarks[0].threads\" ist 0"},
        // An offset whose buffer would end beyond the largest file, where a sum would wrap.
        {resultFile(goodRun).replace(resultFile(goodRun).find("\"file_offset\": 0"), 16,
                                     "\"file_offset\": 18446744073708503040"),
         "\"benchmarks[0].workers[0].file_offset\" ist 18446744073708503040: der Puffer "
         "reichte über das größte Dateiende hinaus"},
        {resultFile(goodRun).replace(resultFile(goodRun).find("\"file_offset\": 0"), 16,
                                     "\"file_offset\": 9223372036853727232"),
         "reichte über das größte Dateiende hinaus"},
        // tarvix writes all workers' buffers into the file or none.
        {resultFile(twister(2, "0,null")), "für manche Worker eine Stelle in der Datei"},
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
        // tarvix's CSV, and text that is no JSON at all, are named as what they are.
        {"# tarvix 0.1.0\n# date: 2026-12-22\nthreads,label,best_ms\n1,MCG,3\n",
         "die CSV-Datei eines Aufrufs (tarvix --csv), nicht seine JSON-Datei (tarvix --json)"},
        {"threads,label,best_ms\n1,MCG,3\n", "die CSV-Datei eines Aufrufs"},
        {"\x7f"
         "ELF",
         "keine JSON-Datei (Ziffer erwartet bei Byte 0); tarvix-verify liest die "
         "JSON-Datei eines Aufrufs (tarvix --json)"},
        {"  \n", "keine JSON-Datei"},
        // A name in a refusal is shown escaped: no record can forge a line.
        {resultFile(goodRun).replace(resultFile(goodRun).find("mt.dat"), 6, "x/\\u001b[2J\\nb"),
         "nennt \"x/\\x1B[2J\\x0Ab\", keine Datei"},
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
    // The last name passes through two spellings: the C++ literal gives a\\b, which JSON reads as
    // a\b with a single backslash.
    for (const std::string name :
         {"../mt.dat", "/etc/passwd", "sub/mt.dat", "..", ".", "", "a\\\\b"}) {
        const std::string text =
            resultFile(twister(1, "0").replace(twister(1, "0").find("mt.dat"), 6, name));
        EXPECT_THROW(readCallRecord(text), RecordError) << name;
    }
    EXPECT_TRUE(isPlainFileName("mt.dat"));
    // Leading dots alone are no reason to refuse a name; only the whole names "." and ".." lead
    // elsewhere.
    EXPECT_TRUE(isPlainFileName("..mt.dat"));
    // The length of 7 keeps the zero byte inside the view. Without it the view would end there and
    // hold just "mt", a name that is fine.
    EXPECT_FALSE(isPlainFileName(std::string_view("mt\0.dat", 7)));
}

// Without --append each run empties its file: only the last run's buffers are in it, tiling it
// from its first byte. With it, every run's buffers are, behind what the file held before, which a
// recorded offset tells.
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
    EXPECT_NE(plans[0].buffers[1].generator, nullptr);
    EXPECT_EQ(plans[0].skippedPasses, 2u);
    EXPECT_EQ(plans[0].earlierBytes, 0u);
    EXPECT_EQ(plans[0].callBytes, 2 * 1048576u);
    EXPECT_TRUE(plans[0].unwritten.empty());
    // The cipher records no states, but its buffers have their places all the same.
    EXPECT_EQ(plans[1].name, "chacha20.dat");
    EXPECT_FALSE(plans[1].streamsRecorded);
    ASSERT_EQ(plans[1].buffers.size(), 1u);
    EXPECT_EQ(plans[1].buffers[0].generator, nullptr);
    EXPECT_EQ(plans[1].callBytes, 1048576u);

    const std::string appended = twister(1, "7") + "," + twister(2, "1048583,2097159");
    const auto appendedPlans = planFiles(readCallRecord(resultFile(appended, true)));
    ASSERT_EQ(appendedPlans[0].buffers.size(), 3u);
    EXPECT_EQ(appendedPlans[0].earlierBytes, 7u);
    EXPECT_EQ(appendedPlans[0].buffers[0].offset, 0u);
    EXPECT_EQ(appendedPlans[0].buffers[2].offset, 2 * 1048576u);
    EXPECT_EQ(appendedPlans[0].buffers[0].run, "Mersenne-Twister/threads:1");
    EXPECT_EQ(appendedPlans[0].callBytes, 3 * 1048576u);

    // Appended runs without a recorded offset leave the earlier bytes to the file's size.
    const auto unrecorded = planFiles(readCallRecord(resultFile(chacha + "," + chacha, true)));
    EXPECT_FALSE(unrecorded[0].earlierBytes);
    EXPECT_EQ(unrecorded[0].callBytes, 2 * 1048576u);
    EXPECT_EQ(unrecorded[0].earlierBytesIn(2 * 1048576 + 10), 10u);
}

// The record's offsets place the buffers: one beyond the end of the buffer before leaves bytes
// that no run wrote, one before it puts two buffers on top of each other.
TEST(FilePlans, OffsetsBeyondTheTilingLeaveBytesNoRunWroteOnesBeforeItAreRefused) {
    const auto moved = planFiles(readCallRecord(resultFile(twister(2, "1048576,3145728"))));
    ASSERT_EQ(moved[0].unwritten.size(), 2u);
    EXPECT_EQ(moved[0].unwritten[0].offset, 0u);
    EXPECT_EQ(moved[0].unwritten[0].bytes, 1048576u);
    EXPECT_EQ(moved[0].unwritten[0].before, "Worker 0 von Mersenne-Twister/threads:2");
    EXPECT_EQ(moved[0].unwritten[1].offset, 2 * 1048576u);
    EXPECT_EQ(moved[0].buffers[1].offset, 3 * 1048576u);
    EXPECT_EQ(moved[0].callBytes, 4 * 1048576u);

    // A worker that wrote no file (a device in its place) has no place in it.
    const auto unwritten = planFiles(readCallRecord(resultFile(twister(1, "null"))));
    EXPECT_EQ(unwritten[0].unplacedRuns, std::vector<std::string>{"Mersenne-Twister/threads:1"});
    EXPECT_EQ(unwritten[0].buffers[0].generator, nullptr);

    struct Case {
        std::string runs;
        bool append;
        std::string reason;
    };
    const Case refused[] = {
        {twister(2, "0,1000"), false,
         "Worker 1 von Mersenne-Twister/threads:2 liegt in mt.dat bei Byte 1000, vor dem Ende "
         "des Puffers von Worker 0 von Mersenne-Twister/threads:2 (Byte 1048576)"},
        // The run before wrote a MByte that would have to lie before the file's first byte.
        {twister(1, "0") + "," + twister(1, "5"), true, "vor dem Ende des Puffers von Worker 0"},
        {twister(1, "4") + "," + twister(1, "5"), true, "bei Byte 5"},
    };
    for (const Case& c : refused) {
        try {
            planFiles(readCallRecord(resultFile(c.runs, c.append)));
            ADD_FAILURE() << "planned: " << c.runs;
        } catch (const RecordError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
                << error.what() << "\nwanted: " << c.reason;
        }
    }
}

// Each run's buffers fit into a file, but not all of them behind each other: 2048 workers of
// 2^31 - 1 MByte are just below 2^62 bytes, twice that is below the largest file and three times
// beyond it.
TEST(FilePlans, BuffersThatTogetherGoBeyondTheLargestFileAreRefused) {
    const std::string huge =
        R"({"name": "ChaCha20/threads:2048", "label": "ChaCha20", "threads": 2048})";
    const auto withRuns = [&](int count) {
        std::string runs;
        for (int i = 0; i < count; ++i) {
            runs += (i ? "," : "") + huge;
        }
        std::string text = resultFile(runs, true);
        return text.replace(text.find("\"buffer_mbyte\": 1"), 17, "\"buffer_mbyte\": 2147483647");
    };
    EXPECT_EQ(planFiles(readCallRecord(withRuns(2)))[0].callBytes,
              2 * 2048 * std::uint64_t{2147483647} * 1048576);
    try {
        planFiles(readCallRecord(withRuns(3)));
        ADD_FAILURE() << "planned";
    } catch (const RecordError& error) {
        EXPECT_STREQ(error.what(),
                     "Die Puffer der Läufe von chacha20.dat reichen über das größte Dateiende "
                     "hinaus (9223372036854775807 Bytes)");
    }
    // One run of 2^31 - 1 threads of that size is refused on its own.
    std::string oneRun = withRuns(1);
    oneRun.replace(oneRun.find("\"threads\": 2048"), 15, "\"threads\": 2147483647");
    EXPECT_THROW(readCallRecord(oneRun), RecordError);
}

}  // namespace
