// The real Windows programs under Wine, each in a fresh directory, compared byte for byte. A Wine
// start costs a second or more, so the runs are few and small.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "generators/sha256.h"
#include "platform/console.h"
#include "support/expected_runs.h"
#include "support/process.h"
#include "support/result_line.h"
#include "support/this_processor.h"

namespace {

using testsupport::ProcessResult;

ProcessResult runUnderWine(const char* program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& directory,
                           const std::string& shellPrefix = "") {
    testsupport::ProcessOptions options = testsupport::inDirectory(directory);
    options.environment["WINEPREFIX"] = TARVIX_WINE_PREFIX;
    options.environment["WINEDEBUG"] = "-all";
    // Wine reads the command line in the locale's encoding: UTF-8, as the tests write it.
    options.environment["LC_ALL"] = "C.UTF-8";
    options.shellPrefix = shellPrefix;
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return testsupport::runProcess(TARVIX_WINE, words, options);
}

// The line ends of a Windows text stream: the run time writes every "\n" as "\r\n".
std::string withWindowsLineEnds(const std::string& text) {
    std::string converted;
    for (const char c : text) {
        if (c == '\n') {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

std::set<std::string> filesIn(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(WindowsTarvix, HelpIsTheUsageTextInWindows1252) {
    testsupport::TemporaryDirectory directory;
    const ProcessResult linux =
        testsupport::runProcess(TARVIX_PROGRAM, {"-h"}, testsupport::inDirectory(directory.path()));
    const ProcessResult windows = runUnderWine(TARVIX_WINDOWS_PROGRAM, {"-h"}, directory.path());
    ASSERT_EQ(linux.exitCode, 0);
    EXPECT_EQ(windows.exitCode, 0);
    EXPECT_EQ(windows.standardError, "");
    EXPECT_EQ(windows.standardOutput,
              withWindowsLineEnds(platform::utf8ToWindows1252(linux.standardOutput)));
    EXPECT_NE(
        windows.standardOutput.find("     Zufallszahlen an bestehende Dateien anh\xE4ngen\r\n"),
        std::string::npos);
    EXPECT_NE(windows.standardOutput.find("     Mehrfachnennungen m\xF6glich.\r\n"),
              std::string::npos);
}

TEST(WindowsTarvix, UnopenableFileGivesTheGermanErrorAndExitCode1) {
    testsupport::TemporaryDirectory directory;
    std::filesystem::create_directory(directory.path() / "mwc.dat");
    const ProcessResult result =
        runUnderWine(TARVIX_WINDOWS_PROGRAM, {"-n", "1", "-i", "1"}, directory.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError,
              "FEHLER: \xD6"
              "ffnen von mwc.dat fehlgeschlagen.\r\n");
    // Every file is opened before the first run: nothing has run, no other file is made.
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(filesIn(directory.path()), std::set<std::string>{"mwc.dat"});
}

// File names come from the wide command line: letters that the ANSI code page lacks stay
// themselves, and look-alikes of '/' and '\\' (full-width solidus and reverse solidus, division
// slash) are letters of the name, not separators that lead into the parent directory. The
// console still shows the code page's bytes, with '?' for what it lacks.
TEST(WindowsTarvix, FileNamesKeepEveryCharacterOfTheCommandLine) {
    testsupport::TemporaryDirectory directory;
    const std::filesystem::path sub = directory.path() / "sub";
    std::filesystem::create_directory(sub);
    const std::vector<std::string> calls[] = {
        {"--json",
         "\xC5\x82\xC3\xB3"
         "d\xC5\xBA.json",
         "--csv", "..\xEF\xBC\x8Fx1.csv"},
        {"--json", "..\xEF\xBC\xBCx2.json", "--csv=..\xE2\x88\x95x3.csv"}};
    for (const std::vector<std::string>& names : calls) {
        std::vector<std::string> arguments{"-n", "1", "-i", "1", "--no-write"};
        arguments.insert(arguments.end(), names.begin(), names.end());
        const ProcessResult result = runUnderWine(TARVIX_WINDOWS_PROGRAM, arguments, sub);
        EXPECT_EQ(result.exitCode, 0) << names[1];
        EXPECT_EQ(result.standardError, "") << names[1];
    }
    EXPECT_EQ(filesIn(sub), (std::set<std::string>{"\xC5\x82\xC3\xB3"
                                                   "d\xC5\xBA.json",
                                                   "..\xEF\xBC\x8Fx1.csv", "..\xEF\xBC\xBCx2.json",
                                                   "..\xE2\x88\x95x3.csv"}));
    EXPECT_EQ(filesIn(directory.path()), std::set<std::string>{"sub"});

    const ProcessResult missing = runUnderWine(TARVIX_WINDOWS_PROGRAM,
                                               {"-n", "1", "-i", "1", "--no-write", "--json",
                                                "\xC5\x82\xC3\xB3"
                                                "d\xC5\xBA/r.json"},
                                               sub);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.standardError,
              "FEHLER: \xD6"
              "ffnen von ?\xF3"
              "d?/r.json fehlgeschlagen.\r\n");
}

// Reads the console output of the runs one after another, each checked to the byte.
class RunOutput {
  public:
    explicit RunOutput(std::string bytes) : bytes_(std::move(bytes)) {}

    // The run's label, its status texts each erased by backspaces, the result line and its end.
    void expectRun(const std::string& label, int buffersWritten) {
        std::string start = "  " + label + std::string(18 - label.size(), ' ') + " " +
                            "Warm-up ..." + std::string(11, '\b') + "Generieren ..." +
                            std::string(14, '\b');
        for (int i = 0; i < buffersWritten; ++i) {
            start += "Schreiben ..." + std::string(13, '\b');
        }
        ASSERT_EQ(bytes_.substr(position_, start.size()), start) << label;
        position_ += start.size();
        const std::size_t end = bytes_.find("\r\n", position_);
        ASSERT_NE(end, std::string::npos) << label;
        const std::string result = bytes_.substr(position_, end - position_);
        EXPECT_TRUE(testsupport::isResultLine(result)) << label << ": " << result;
        position_ = end + 2;
    }

    void expectEnd() const { EXPECT_EQ(bytes_.substr(position_), ""); }

  private:
    std::string bytes_;
    std::size_t position_ = 0;
};

std::vector<std::uint32_t> littleEndianWords(const std::string& bytes) {
    std::vector<std::uint32_t> words(bytes.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i) {
        for (std::size_t b = 0; b < 4; ++b) {
            words[i] |= std::uint32_t{static_cast<unsigned char>(bytes[4 * i + b])} << (8 * b);
        }
    }
    return words;
}

// The multiplicative congruential sequence that starts with an 8-bit seed: true when `bytes`
// is that sequence from its first byte for one of the 256 seeds.
bool isWholeCongruentialSequence(const std::string& bytes) {
    for (std::uint64_t seed = 0; seed < 256; ++seed) {
        std::uint64_t state = seed;
        std::size_t i = 0;
        for (; i < bytes.size(); ++i) {
            state = (state * 16807) & 0x7FFFFFFF;
            if (static_cast<unsigned char>(bytes[i]) != ((state >> 11) & 0xFF)) {
                break;
            }
        }
        if (i == bytes.size()) {
            return true;
        }
    }
    return false;
}

// True when every value from the fifth on follows from the four before it and the carry. The
// first carry is unknown, but the fifth value fixes it.
bool continuesMultiplyWithCarry(const std::vector<std::uint32_t>& values) {
    const auto sum = [&values](std::size_t k) {
        return 2111111111ull * values[k - 4] + 1492ull * values[k - 3] + 1776ull * values[k - 2] +
               5115ull * values[k - 1];
    };
    std::uint64_t carry =
        static_cast<std::uint32_t>(values[4] - static_cast<std::uint32_t>(sum(4)));
    for (std::size_t k = 4; k < values.size(); ++k) {
        const std::uint64_t next = sum(k) + carry;
        if (static_cast<std::uint32_t>(next) != values[k]) {
            return false;
        }
        carry = next >> 32;
    }
    return true;
}

TEST(WindowsTarvix, TwoWorkersPrintEveryRunAndWriteBothBuffers) {
    testsupport::TemporaryDirectory directory;
    const ProcessResult result =
        runUnderWine(TARVIX_WINDOWS_PROGRAM, {"-n", "1", "-i", "1", "-t", "2"}, directory.path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");

    // The processor under Wine is this machine's own.
    RunOutput output(result.standardOutput);
    std::set<std::string> expectedFiles;
    for (const testsupport::ExpectedRun& run :
         testsupport::expectedRuns(testsupport::onThisMachine(false, false))) {
        output.expectRun(run.label, run.fileName.empty() ? 0 : 2);
        if (!run.fileName.empty()) {
            expectedFiles.insert(run.fileName);
            EXPECT_EQ(std::filesystem::file_size(directory.path() / run.fileName), 2u << 20)
                << run.fileName;
        }
    }
    output.expectEnd();
    EXPECT_EQ(filesIn(directory.path()), expectedFiles);

    // Each half of a file is one worker's whole buffer: a sequence of its own from its start.
    constexpr std::size_t buffer = 1 << 20;
    const std::string mcg = testsupport::readFile(directory.path() / "mcg.dat");
    const std::string mwc = testsupport::readFile(directory.path() / "mwc.dat");
    for (std::size_t worker = 0; worker < 2; ++worker) {
        EXPECT_TRUE(isWholeCongruentialSequence(mcg.substr(worker * buffer, buffer))) << worker;
        EXPECT_TRUE(
            continuesMultiplyWithCarry(littleEndianWords(mwc.substr(worker * buffer, buffer))))
            << worker;
    }
}

// The example generator as a DLL, loaded by LoadLibrary: one more run after the table's, its file
// the values of xorshift32 from each worker's recorded state, and the DLL named by its hash.
TEST(WindowsTarvix, RunsTheExampleGeneratorOfADll) {
    testsupport::TemporaryDirectory directory;
    std::filesystem::copy_file(TARVIX_WINDOWS_LIBRARY, directory.path() / "xorshift32.dll");
    const ProcessResult result = runUnderWine(TARVIX_WINDOWS_PROGRAM,
                                              {"-n", "1", "-i", "1", "--generators", "mt",
                                               "--library", "xorshift32.dll", "--json", "r.json"},
                                              directory.path());
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    RunOutput output(result.standardOutput);
    output.expectRun("Mersenne-Twister", 1);
    output.expectRun("xorshift32", 1);
    output.expectEnd();

    const std::string dll = testsupport::readFile(directory.path() / "xorshift32.dll");
    generators::Sha256 hash;
    hash.add({reinterpret_cast<const std::uint8_t*>(dll.data()), dll.size()});
    const std::string json = testsupport::readFile(directory.path() / "r.json");
    EXPECT_NE(json.find("\"library_sha256\": \"" + generators::hexDigest(hash.finish()) + "\""),
              std::string::npos)
        << json;
    // The one worker's state word, then its file: the next values of xorshift32.
    const std::string stateKey = "\"start_state\": [\n";
    const std::size_t last = json.rfind(stateKey);
    ASSERT_NE(last, std::string::npos) << json;
    const std::size_t quote = json.find('"', last + stateKey.size());
    auto state = static_cast<std::uint32_t>(std::stoul(json.substr(quote + 1, 8), nullptr, 16));
    const std::string file = testsupport::readFile(directory.path() / "xorshift32.dat");
    ASSERT_EQ(file.size(), 1u << 20);
    for (std::size_t at = 0; at < file.size(); at += 4) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const std::uint32_t stored =
            static_cast<std::uint8_t>(file[at]) | static_cast<std::uint8_t>(file[at + 1]) << 8 |
            static_cast<std::uint8_t>(file[at + 2]) << 16 |
            static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[at + 3])) << 24;
        ASSERT_EQ(stored, state) << "at byte " << at;
    }
}

// A fault in a DLL's code ends the call as an interruption does: the run before it whole, the
// crashing run's file, made and never written, removed.
TEST(WindowsTarvix, ACrashingDllLeavesTheRunsBeforeItWhole) {
    testsupport::TemporaryDirectory directory;
    std::filesystem::copy_file(TARVIX_WINDOWS_CRASHING_LIBRARY, directory.path() / "crashing.dll");
    const ProcessResult result = runUnderWine(TARVIX_WINDOWS_PROGRAM,
                                              {"-n", "1", "-i", "1", "--generators", "mt",
                                               "--library", "crashing.dll", "--json", "r.json"},
                                              directory.path());
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(filesIn(directory.path()),
              (std::set<std::string>{"crashing.dll", "mt.dat", "r.json"}));
    EXPECT_EQ(std::filesystem::file_size(directory.path() / "mt.dat"), 1u << 20);
    const std::string json = testsupport::readFile(directory.path() / "r.json");
    EXPECT_NE(json.find("\"run\": \"mt\""), std::string::npos) << json;
    EXPECT_EQ(json.find("\"run\": \"weyl\""), std::string::npos) << json;
}

std::string checkerAnswer() {
    return testsupport::hardwareRandomTrustedHere() ? "Der Prozessor unterstützt TARVIX.\n"
                                                    : "Der Prozessor unterstützt TARVIX *nicht*.\n";
}
int checkerExitCode() {
    return testsupport::hardwareRandomTrustedHere() ? 0 : 1;
}

// Through a pipe there is no console, so the console write fails and the line arrives as UTF-8.
TEST(WindowsTarvixck, AnswersThroughAPipe) {
    testsupport::TemporaryDirectory directory;
    const ProcessResult result = runUnderWine(TARVIX_WINDOWS_CHECKER, {}, directory.path());
    EXPECT_EQ(result.standardOutput, checkerAnswer());
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitCode, checkerExitCode());
}

TEST(WindowsTarvixck, AnswersIntoARedirectedFileWhateverItsArguments) {
    testsupport::TemporaryDirectory directory;
    const ProcessResult result =
        runUnderWine(TARVIX_WINDOWS_CHECKER, {"-h", "x"}, directory.path(), "exec >answer.txt;");
    EXPECT_EQ(testsupport::readFile(directory.path() / "answer.txt"), checkerAnswer());
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitCode, checkerExitCode());
}

}  // namespace

namespace {

// The Windows program has the added runs whose libraries exist for it: the system's source
// through BCryptGenRandom, xoshiro256**, PCG64, and the seed instruction where the hardware runs
// may take place; no cipher runs.
TEST(WindowsTarvix, MoreGeneratorsRunWhereTheirLibrariesExist) {
    testsupport::TemporaryDirectory directory;
    const ProcessResult result = runUnderWine(
        TARVIX_WINDOWS_PROGRAM, {"-n", "1", "-i", "1", "--more-generators"}, directory.path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");

    testsupport::RunCircumstances circumstances = testsupport::onThisMachine(false, true);
    circumstances.cipherRuns = false;
    RunOutput output(result.standardOutput);
    std::set<std::string> files;
    for (const testsupport::ExpectedRun& run : testsupport::expectedRuns(circumstances)) {
        output.expectRun(run.label.c_str(), run.fileName.empty() ? 0 : 1);
        if (!run.fileName.empty()) {
            files.insert(run.fileName);
        }
    }
    output.expectEnd();
    EXPECT_EQ(filesIn(directory.path()), files);

    // BCryptGenRandom's bytes: a megabyte of them takes every byte value.
    const std::string bytes = testsupport::readFile(directory.path() / "getrandom.dat");
    EXPECT_EQ(bytes.size(), 1u << 20);
    EXPECT_EQ(std::set<char>(bytes.begin(), bytes.end()).size(), 256u);
}

// The Windows program holds no cipher generators. Named, each cipher run is noted as not built
// in, with the library missing, and the other named runs take place.
TEST(WindowsTarvix, NamedCipherRunsAreNotedAsNotBuiltIn) {
    testsupport::TemporaryDirectory directory;
    const ProcessResult result = runUnderWine(
        TARVIX_WINDOWS_PROGRAM, {"-n", "1", "-i", "1", "--generators", "chacha20,mt,aes128ctr"},
        directory.path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError,
              "Hinweis: chacha20 findet nicht statt: dieses tarvix ist ohne libsodium gebaut.\r\n"
              "Hinweis: aes128ctr findet nicht statt: dieses tarvix ist ohne OpenSSL gebaut.\r\n");
    RunOutput output(result.standardOutput);
    output.expectRun("Mersenne-Twister", 1);
    output.expectEnd();
    EXPECT_EQ(filesIn(directory.path()), std::set<std::string>{"mt.dat"});
}

}  // namespace

namespace {

// A call of the Linux tarvix whose runs all record their state, in `directory`.
void callWithRecordedRuns(const std::filesystem::path& directory) {
    const ProcessResult call = testsupport::runProcess(
        TARVIX_PROGRAM,
        {"-n", "1", "-i", "1", "-t", "2", "--generators", "mwc,mt,pcg64", "--json", "r.json"},
        testsupport::inDirectory(directory));
    ASSERT_EQ(call.exitCode, 0) << call.standardError;
}

// tarvix-verify.exe proves and tests a call's files as the Linux program does, line for line, and
// finds a changed byte as it does.
TEST(WindowsTarvixVerify, ProvesAndTestsACallsFilesAsTheLinuxProgramDoes) {
    testsupport::TemporaryDirectory directory;
    callWithRecordedRuns(directory.path());
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "a byte of mt.dat changed" : "as written");
        if (changed) {
            std::string bytes = testsupport::readFile(directory.path() / "mt.dat");
            bytes[1048577] ^= 0x10;
            testsupport::writeFile(directory.path() / "mt.dat", bytes);
        }
        const ProcessResult linux = testsupport::runProcess(
            TARVIX_VERIFY_PROGRAM, {"r.json"}, testsupport::inDirectory(directory.path()));
        const ProcessResult windows =
            runUnderWine(TARVIX_WINDOWS_VERIFIER, {"r.json"}, directory.path());
        EXPECT_EQ(linux.exitCode, changed ? 1 : 0) << linux.standardError;
        EXPECT_EQ(windows.exitCode, linux.exitCode) << windows.standardError;
        EXPECT_EQ(windows.standardError, "");
        EXPECT_EQ(windows.standardOutput, withWindowsLineEnds(linux.standardOutput));
        EXPECT_EQ(linux.standardOutput.find("Strom weicht ab") != std::string::npos, changed)
            << linux.standardOutput;
    }
}

// tarvix-stream.exe writes, from a state given, the bytes of the Linux program, untouched by a
// text mode, and tarvix-verify.exe proves a file of them against the state.
TEST(WindowsTarvixStream, StreamsTheLinuxProgramsBytesWhichTarvixVerifyExeProves) {
    testsupport::TemporaryDirectory directory;
    // A count that ends inside a value, beyond the first block.
    const std::string count = "1048587";
    const ProcessResult linux =
        testsupport::runProcess(TARVIX_STREAM_PROGRAM, {"pcg64", "--bytes", count},
                                testsupport::inDirectory(directory.path()));
    ASSERT_EQ(linux.exitCode, 0) << linux.standardError;
    const std::string stateLine = "Startzustand: --state ";
    ASSERT_TRUE(linux.standardError.starts_with(stateLine)) << linux.standardError;
    const std::string state = linux.standardError.substr(
        stateLine.size(), linux.standardError.size() - 1 - stateLine.size());

    const ProcessResult windows =
        runUnderWine(TARVIX_WINDOWS_STREAMER, {"PCG64", "--state", state, "--bytes", count},
                     directory.path(), "exec >stream.bin;");
    EXPECT_EQ(windows.exitCode, 0) << windows.standardError;
    EXPECT_EQ(windows.standardError, withWindowsLineEnds(linux.standardError));
    EXPECT_TRUE(testsupport::readFile(directory.path() / "stream.bin") == linux.standardOutput)
        << "tarvix-stream.exe's bytes differ from tarvix-stream's";

    const ProcessResult verified = runUnderWine(
        TARVIX_WINDOWS_VERIFIER,
        {"--stream", "pcg64", "--state", state, "--bytes", count, "stream.bin"}, directory.path());
    EXPECT_EQ(verified.exitCode, 0) << verified.standardOutput << verified.standardError;
    EXPECT_TRUE(verified.standardOutput.starts_with(
        "stream.bin: Strom von PCG64 wie aus dem Startzustand; FIPS 140-2: "))
        << verified.standardOutput;
}

}  // namespace
