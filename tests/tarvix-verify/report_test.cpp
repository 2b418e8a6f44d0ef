// The console's line per file and the JSON findings.
#include "tarvix-verify/report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace verify;

// Fills FileReport values by hand, with no file read, and checks the text that consoleLine makes
// of them and the JSON that findingsDocument makes of a list of them. Most tests start from the
// passing report and change the fields of one situation. The verdict is stored in the report and
// does not follow later changes, so a test that alters the figures has to call judge again before
// it asks for the line; a changed size or stream needs no new verdict.
FileReport passingReport() {
    FileReport report;
    report.name = "mt.dat";
    report.size = 2097152;
    report.expectedSize = 2097152;
    report.streamsRecorded = true;
    // The second buffer begins where the first ends, and both together fill the 2097152 bytes, so
    // the layout has neither gap nor excess.
    report.buffers = {{"Mersenne-Twister/threads:2", 0, 0, 1048576, {}},
                      {"Mersenne-Twister/threads:2", 1, 1048576, 1048576, {}}};
    report.figures.bytes = {2097152, 250.881348, 0.561117, 127.567945, 7.999914, -0.000474};
    // A FIPS 140-2 block has 20000 bits, or 2500 bytes: 2097152 / 2500 = 838.9, so 838 whole
    // blocks.
    report.figures.blocks.blocks = 838;
    report.verdict = judge(report.figures);
    return report;
}

TEST(ConsoleLine, APassingFileOfRecordedStreams) {
    // The expected 0.7 follows from 838 blocks at a chance of 0.000793 each, 0.66 before rounding.
    EXPECT_EQ(consoleLine(passingReport()),
              "mt.dat: Strom wie aufgezeichnet (2 Worker); FIPS 140-2: 0 von 838 Blöcken "
              "durchgefallen (erwartet 0.7); Chi-Quadrat 250.88 (p = 56.11 %); serielle "
              "Korrelation -0.000474; Entropie 7.999914 Bit je Byte; bestanden");
}

TEST(ConsoleLine, AChangedByteARepeatingFileAndOneWithoutStates) {
    FileReport changed = passingReport();
    // The offset counts from the start of the file: 1048581 is byte 5 of worker 1's buffer, which
    // begins at 1048576. The stored verdict still passes, so the line's failure must come from the
    // stream alone.
    changed.buffers[1].firstDifference = 1048581;
    EXPECT_TRUE(consoleLine(changed).starts_with(
        "mt.dat: Strom weicht ab: Mersenne-Twister/threads:2, Worker 1, ab Byte 1048581; FIPS "))
        << consoleLine(changed);
    EXPECT_TRUE(consoleLine(changed).ends_with("; NICHT BESTANDEN"));

    FileReport repeating = passingReport();
    repeating.name = "mcg.dat";
    repeating.figures.bytes.chiSquare = 0;
    // With a chi-square of 0, random bytes exceed it with probability 1; the line shows that as
    // the capped percentage and names the evenness as the reason.
    repeating.figures.bytes.chiSquareExceeded = 1;
    repeating.figures.period = 65536;
    repeating.verdict = judge(repeating.figures);
    const std::string line = consoleLine(repeating);
    EXPECT_NE(line.find("Chi-Quadrat 0.00 (p > 99.99 %, zu gleichmäßig)"), std::string::npos)
        << line;
    EXPECT_TRUE(line.ends_with("; wiederholt sich alle 65536 Bytes; NICHT BESTANDEN")) << line;

    FileReport unrecorded = passingReport();
    unrecorded.name = "chacha20.dat";
    unrecorded.streamsRecorded = false;
    unrecorded.buffers.clear();
    // Eight is the first count beyond the bar for 838 blocks: seven or more still happen by chance
    // about twice in a million files, eight or more about 0.2 times.
    unrecorded.figures.blocks.failedBlocks = 8;
    unrecorded.verdict = judge(unrecorded.figures);
    EXPECT_TRUE(
        consoleLine(unrecorded)
            .starts_with(
                "chacha20.dat: kein Startzustand aufgezeichnet; FIPS 140-2: 8 von 838 Blöcken "
                "durchgefallen (erwartet 0.7), weit mehr als der Zufall; "))
        << consoleLine(unrecorded);
}

// What the file holds against its record, and the figures beyond ent's where they fail.
TEST(ConsoleLine, BytesNoRunWroteAndTheFailingFiguresBeyondEnts) {
    FileReport report = passingReport();
    report.size = 1000;
    // A first difference equal to the file's size means that the bytes present agree and the file
    // just stops, hence the "(Dateiende)" in the line.
    report.buffers[0].firstDifference = 1000;
    report.buffers[1].firstDifference = 1048576;
    // Offset and length become an inclusive range: 0 and 4096 are shown as bytes 0 to 4095. The
    // first gap is spelled out, the second merely counted, as with the two workers.
    report.unwritten.push_back({0, 4096, "vor dem Puffer von Worker 0 von X/threads:2"});
    report.unwritten.push_back({8192, 4096, "vor dem Puffer von Worker 1 von X/threads:2"});
    // Half of the 16777216 bits plus 100000 gives 50.5960 %. With a standard deviation of sqrt(2 *
    // 2097152) = 2048 that is 48.8 deviations. The share refers to the bytes in the figures, not
    // to the size of 1000 set above.
    report.figures.bytes.ones = 8 * 2097152 / 2 + 100000;
    report.figures.bytes.onesDeviations = 48.8;
    report.figures.bytes.meanDeviations = -5.26;
    report.figures.bytes.mean = 127.3;
    report.figures.complexity.words = 8192;
    report.figures.complexity.ofBit.fill(4096);
    // Random bits would lie near 8192 / 2 = 4096, and the bar for 8192 words is 4084; one bit
    // position at 32 is enough to fail the file.
    report.figures.complexity.ofBit[3] = 32;
    report.verdict = judge(report.figures);
    const std::string line = consoleLine(report);
    EXPECT_NE(line.find(": Strom weicht ab: Mersenne-Twister/threads:2, Worker 0, ab Byte 1000 "
                        "(Dateiende), und 1 weitere Worker; kürzer als aufgezeichnet (1000 von "
                        "2097152 Bytes); Bytes 0 bis 4095 vor dem Puffer von Worker 0 von "
                        "X/threads:2 schrieb kein Lauf, und 1 weitere Lücken; FIPS 140-2: "),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("; Einsen 50.5960 % (48.8 σ, weit jenseits des Zufalls); Mittelwert "
                        "127.3000 (-5.3 σ, weit jenseits des Zufalls); lineare Komplexität von "
                        "Bit 3 der ersten 8192 32-Bit-Wörter 32 (Zufall: um 4096), weit unter "
                        "dem Zufall; NICHT BESTANDEN"),
              std::string::npos)
        << line;

    FileReport longer = passingReport();
    // A single byte too many fails the file although both recorded streams match; the first byte
    // that no run wrote is number 2097152, counted from 0.
    longer.size = 2097153;
    EXPECT_NE(consoleLine(longer).find("Strom wie aufgezeichnet (2 Worker); länger als "
                                       "aufgezeichnet (ab Byte 2097152 schrieb kein Lauf); FIPS"),
              std::string::npos);
    EXPECT_TRUE(consoleLine(longer).ends_with("; NICHT BESTANDEN"));
}

// A name from a record with a line end or an escape sequence stays one line, shown escaped.
TEST(ConsoleLine, NamesFromTheRecordAreShownEscaped) {
    FileReport report = passingReport();
    // ESC [1A moves a terminal's cursor up a line, and C2 85 is the UTF-8 form of the control
    // character U+0085. The backslash is escaped too; otherwise a name holding the four characters
    // \x0A would look the same as one holding a line end.
    report.name = "mt.dat\n\x1b[1Amt.dat: bestanden\x7f\xc2\x85\\";
    report.buffers[0].run = "run\r";
    report.buffers[0].firstDifference = 5;
    report.repeats.push_back({0, 64, "", "a\tb", 0, ""});
    const std::string line = consoleLine(report);
    EXPECT_EQ(line.find_first_of("\n\r\t\x1b\x7f"), std::string::npos) << line;
    EXPECT_TRUE(
        line.starts_with("mt.dat\\x0A\\x1B[1Amt.dat: bestanden\\x7F\\xC2\\x85\\x5C: "
                         "Strom weicht ab: run\\x0D, Worker 0, "))
        << line;
    EXPECT_NE(line.find(" wiederholen Bytes 0 bis 63 von a\\x09b; "), std::string::npos) << line;
}

TEST(EntPercentage, TwoDecimalsAndEntsOwnWordsAtTheEnds) {
    EXPECT_EQ(entPercentage(0.5059), "50.59");
    // The argument is a fraction, the result a percentage: 0.00009 is 0.009 %, below the smallest
    // number shown, while 0.0001 is exactly 0.01 % and is still printed as a number.
    EXPECT_EQ(entPercentage(0.00009), "< 0.01");
    EXPECT_EQ(entPercentage(0.0001), "0.01");
    EXPECT_EQ(entPercentage(0.99991), "> 99.99");
    EXPECT_EQ(entPercentage(1.0), "> 99.99");
}

TEST(FindingsDocument, HoldsEveryFileWithItsFiguresOrItsError) {
    Findings findings{"r.json", ".", {}};
    findings.files.push_back({"mt.dat", passingReport()});
    EXPECT_TRUE(findings.passed());
    // An entry holds either a report or the text of an error; one error fails the findings as a
    // whole, even beside a file that passed.
    findings.files.push_back(
        {"mwc.dat", std::string("FEHLER: Öffnen von mwc.dat fehlgeschlagen.")});
    EXPECT_FALSE(findings.passed());

    // Parsing the written text again checks the document as another program would read it, not
    // just the tree in memory.
    const json::Value document = json::parse(findingsDocument(findings).text());
    EXPECT_EQ(document.member("passed")->asBoolean(), false);
    const auto& files = *document.member("files")->asArray();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(*files[0].member("file")->asString(), "mt.dat");
    EXPECT_EQ(files[0].member("passed")->asBoolean(), true);
    EXPECT_EQ(files[0].member("fips_140_2")->member("blocks")->asUnsigned(), 838u);
    EXPECT_EQ(files[0].member("byte_statistics")->member("chi_square")->asDouble(), 250.881348);
    const auto& workers = *files[0].member("stream")->member("workers")->asArray();
    EXPECT_EQ(workers[1].member("file_offset")->asUnsigned(), 1048576u);
    // A worker without a difference keeps the member with the value null, so a reader of the
    // findings can rely on its being there.
    EXPECT_TRUE(workers[1].member("first_difference")->isNull());
    EXPECT_EQ(*files[1].member("error")->asString(), "FEHLER: Öffnen von mwc.dat fehlgeschlagen.");
    EXPECT_EQ(document.member("thresholds")->member("beyond_chance")->asDouble(), 1e-6);
    EXPECT_EQ(files[0].member("layout")->member("holds")->asBoolean(), true);
    EXPECT_EQ(files[0].member("layout")->member("expected_bytes")->asUnsigned(), 2097152u);
    // The passing report sets no complexity figures, and with too few words the complexity is
    // marked as not judged instead of failed.
    EXPECT_EQ(files[0].member("linear_complexity")->member("judged")->asBoolean(), false);
    EXPECT_EQ(files[0].member("repeats")->asArray()->size(), 0u);
}

}  // namespace
