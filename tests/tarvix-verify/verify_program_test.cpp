// The program from its command line to its exit code, in-process: the requests, the command
// lines it refuses, and the failures that end it or leave a file unchecked.
#include "tarvix-verify/verify_program.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "result_file.h"
#include "support/process.h"
#include "tarvix-verify/version.h"

namespace {

namespace fs = std::filesystem;

// Calls runVerify inside the test process and compares its exit code and what it wrote to each of
// its two streams. Tests that need files lay a result file and, where wanted, data files in a
// temporary directory, then run the program on them. The exit codes seen are 0 for a call that
// succeeds or has nothing to check, 1 for a failure while reading, checking or writing, and 2 for
// a command line that is refused.
struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// The arguments leave out the program's name. Separate streams show a message that lands on the
// wrong one, and both texts are copied out because the streams end with this function.
Outcome verifyWith(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int exitCode = verify::runVerify(arguments, out, err);
    return {exitCode, out.str(), err.str()};
}

TEST(VerifyProgram, HelpAndVersion) {
    const Outcome help = verifyWith({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Aufruf: tarvix-verify [--json DATEI] ERGEBNISDATEI"));
    EXPECT_EQ(verifyWith({"-h"}).out, help.out);
    const Outcome version = verifyWith({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Built from the constant in the version header, so a new version number needs no change here.
    EXPECT_EQ(version.out, "tarvix-verify " + std::string(verify::version) + "\n");
}

TEST(VerifyProgram, ACommandLineOfNoRequestGetsTheParsersLineAndTheHelp) {
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    // "--json" as the last argument lacks its value, whereas "--json=" has one that is empty; the
    // two get different messages. A result file and a directory are the most that may stand
    // without an option, so the third such argument is the one named.
    const Case cases[] = {
        {{}, "tarvix-verify: missing results file\n"},
        {{"--bogus", "r.json"}, "tarvix-verify: unrecognized option '--bogus'\n"},
        {{"r.json", "--json"}, "tarvix-verify: option '--json' requires an argument\n"},
        {{"--json=", "r.json"}, "tarvix-verify: option '--json' requires a file name\n"},
        {{"r.json", "dir", "more"}, "tarvix-verify: too many arguments: 'more'\n"},
    };
    for (const Case& c : cases) {
        const Outcome run = verifyWith(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        // The parser's line comes first and the help after it, both on the error stream, so that
        // standard output stays empty for whoever reads it from a pipe.
        EXPECT_TRUE(run.err.starts_with(c.line + "Aufruf: ")) << run.err;
    }
}

TEST(VerifyProgram, AResultFileThatCannotBeReadEndsIt) {
    testsupport::TemporaryDirectory directory;
    const std::string missing = (directory.path() / "missing.json").string();
    const Outcome unread = verifyWith({missing});
    EXPECT_EQ(unread.exitCode, 1);
    EXPECT_EQ(unread.err,
              "FEHLER: Lesen von " + missing + " fehlgeschlagen: No such file or directory.\n");

    const std::string broken = (directory.path() / "broken.json").string();
    // The text has 13 bytes, numbered 0 to 12, so byte 13 in the message is its end, where the
    // array's first value or closing bracket is missing.
    testsupport::writeFile(broken, "{\"context\": [");
    const Outcome invalid = verifyWith({broken});
    EXPECT_EQ(invalid.exitCode, 1);
    EXPECT_EQ(invalid.err, "FEHLER: " + broken +
                               ": kein gültiges JSON (Ende des Textes, wo ein Wert stehen muss "
                               "bei Byte 13).\n");
}

// A file that cannot be checked says so and fails the call; the others are checked all the same.
TEST(VerifyProgram, AMissingFileFailsTheCallTheOthersAreChecked) {
    testsupport::TemporaryDirectory directory;
    const fs::path results = directory.path() / "r.json";
    testsupport::writeFile(
        results, testsupport::resultFile(
                     R"({"name": "getrandom/threads:1", "label": "getrandom", "threads": 1},
               {"name": "ChaCha20/threads:1", "label": "ChaCha20", "threads": 1})"));
    // The standard fixes the output of mt19937 for a given seed, so these bytes, and with them the
    // verdict, are the same on each run and platform. With a seed taken from the clock the test
    // would fail now and then by chance.
    std::mt19937 random(1);
    std::string bytes(1 << 20, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    // Only the second run's file is created. The first one in the record is missing, so the
    // program has to get past that failure to reach this file.
    testsupport::writeFile(directory.path() / "chacha20.dat", bytes);

    const fs::path findings = directory.path() / "v.json";
    const Outcome run =
        verifyWith({"--json", findings.string(), results.string(), directory.path().string()});
    // The passing file does not make up for the missing one: the call fails, yet the line for
    // chacha20.dat is printed and the findings are written with the error in them.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "FEHLER: Öffnen von getrandom.dat im Verzeichnis " +
                           directory.path().string() +
                           " fehlgeschlagen: No such file or directory.\n");
    EXPECT_TRUE(run.out.starts_with("chacha20.dat: kein Startzustand aufgezeichnet; FIPS 140-2: "))
        << run.out;
    EXPECT_TRUE(run.out.ends_with("; bestanden\n")) << run.out;
    EXPECT_NE(testsupport::readFile(findings).find("\"error\": \"FEHLER: Öffnen von getrandom.dat"),
              std::string::npos);
}

// Without a directory the files are looked up beside the result file, wherever the program runs;
// every name from the record is shown escaped, in the notes too.
TEST(VerifyProgram, TheFilesAreLookedUpBesideTheResultFileAndNamesAreEscaped) {
    testsupport::TemporaryDirectory directory;
    const fs::path results = directory.path() / "r.json";
    testsupport::writeFile(results,
                           testsupport::resultFile(
                               R"({"name": "ChaCha20/threads:1", "label": "ChaCha20", "threads": 1},
                        {"name": "x/threads:1", "label": "x\u001b[2Jy", "threads": 1})"));
    std::mt19937 random(2);
    std::string bytes(1 << 20, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    testsupport::writeFile(directory.path() / "chacha20.dat", bytes);
    // With no second argument the directory is taken from the result file's path. Looking in the
    // working directory instead would miss chacha20.dat.
    const Outcome run = verifyWith({results.string()});
    // A run the program does not know leads to a note, not to a failure, so the code stays 0 as
    // long as the known files pass.
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(run.out.starts_with("chacha20.dat: kein Startzustand aufgezeichnet; ")) << run.out;
    EXPECT_EQ(run.err,
              "Hinweis: Die Datei des Laufs x\\x1B[2Jy kennt tarvix-verify nicht; sie wird nicht "
              "geprüft.\n");
}

// A result file that never ends or that no one writes ends the program at once with its line.
TEST(VerifyProgram, AResultFileWithoutEndOrWithoutWriterIsRefusedAtOnce) {
    // Reading has to stop by a limit, as this device never reports an end: 268435456 is 256 *
    // 1048576 bytes. Reading to the end first and checking the size afterwards would not return.
    const Outcome endless = verifyWith({"/dev/zero"});
    EXPECT_EQ(endless.exitCode, 1);
    EXPECT_EQ(endless.err,
              "FEHLER: /dev/zero ist länger als 268435456 Bytes (256 MiB) und damit keine "
              "Ergebnisdatei von tarvix.\n");

    testsupport::TemporaryDirectory directory;
    const fs::path fifo = directory.path() / "r.json";
    // Opening a FIFO for reading normally blocks until someone opens it for writing, which nobody
    // does here; a program that opened it that way would hang the test. Without the FIFO the path
    // would just be missing and give another message, hence the ASSERT.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Outcome unwritten = verifyWith({fifo.string()});
    EXPECT_EQ(unwritten.exitCode, 1);
    EXPECT_TRUE(unwritten.err.starts_with("FEHLER: " + fifo.string() + ": keine JSON-Datei"))
        << unwritten.err;
}

// The findings may not replace the result file or a file they are about.
TEST(VerifyProgram, RefusesToWriteTheFindingsOverWhatTheyAreAbout) {
    testsupport::TemporaryDirectory directory;
    const fs::path results = directory.path() / "r.json";
    const std::string text = testsupport::resultFile(
        R"({"name": "ChaCha20/threads:1", "label": "ChaCha20", "threads": 1})");
    testsupport::writeFile(results, text);
    // Known contents, so that the comparison after the refused call shows whether a byte was
    // touched.
    testsupport::writeFile(directory.path() / "chacha20.dat", std::string(4096, 'x'));

    const Outcome onResults =
        verifyWith({"--json", results.string(), results.string(), directory.path().string()});
    EXPECT_EQ(onResults.exitCode, 1);
    EXPECT_EQ(onResults.err, "FEHLER: --json " + results.string() + " ist die Ergebnisdatei " +
                                 results.string() + " selbst.\n");
    // The message alone would not do: opening the file for writing already empties it, so the
    // refusal must come before the findings are opened.
    EXPECT_EQ(testsupport::readFile(results), text);

    const std::string data = (directory.path() / "chacha20.dat").string();
    const Outcome onData =
        verifyWith({"--json", data, results.string(), directory.path().string()});
    EXPECT_EQ(onData.exitCode, 1);
    EXPECT_EQ(onData.err,
              "FEHLER: --json " + data + " ist chacha20.dat, eine der geprüften Dateien.\n");
    EXPECT_EQ(testsupport::readFile(data), std::string(4096, 'x'));
}

TEST(VerifyProgram, FindingsThatCannotBeWrittenFailTheCall) {
    testsupport::TemporaryDirectory directory;
    const fs::path results = directory.path() / "r.json";
    // A record without runs leaves no data file to fail on, so the exit code of 1 comes from
    // writing the findings.
    testsupport::writeFile(results, testsupport::resultFile(""));
    // On Linux /dev/full can be opened, but writing to it fails for lack of space. Buffered output
    // may show that only when it is flushed, so checking the opening alone would miss it.
    const Outcome full = verifyWith({"--json", "/dev/full", results.string()});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(full.err.ends_with(
        "FEHLER: Schreiben von /dev/full fehlgeschlagen: No space left on device.\n"))
        << full.err;
    // The directory "no" is never made, so here the opening itself fails, unlike with /dev/full.
    const std::string nowhere = (directory.path() / "no" / "v.json").string();
    const Outcome missing = verifyWith({"--json", nowhere, results.string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.ends_with("FEHLER: Schreiben von " + nowhere +
                                      " fehlgeschlagen: No such file or directory.\n"))
        << missing.err;

    // Linux lets a directory be opened for reading and refuses the read that follows, so the error
    // must be caught there as well.
    const Outcome unreadable = verifyWith({directory.path().string()});
    EXPECT_EQ(unreadable.err, "FEHLER: Lesen von " + directory.path().string() +
                                  " fehlgeschlagen: Is a directory.\n");
}

TEST(VerifyProgram, ACallWithoutFilesLeavesNothingToCheck) {
    testsupport::TemporaryDirectory directory;
    const fs::path results = directory.path() / "r.json";
    // The last argument records that the call wrote no files. The entry still names mcg.dat, which
    // does not exist; the setting has to be heeded before files are looked up, or this would end
    // as a missing file with exit code 1.
    testsupport::writeFile(
        results, testsupport::resultFile(
                     R"({"name": "MCG/threads:1", "label": "MCG", "threads": 1, "file": "mcg.dat",
                         "workers": [{"file_offset": null, "start_state": ["5"]}]})",
                     false, false));
    const Outcome run = verifyWith({results.string(), directory.path().string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Hinweis: Der Aufruf von " + results.string() +
                           " schrieb keine Dateien (--no-write); es gibt nichts zu prüfen.\n");
}

}  // namespace
