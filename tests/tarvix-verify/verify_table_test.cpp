// The real tarvix-verify on the files of a real call of tarvix, damaged or replaced in the ways
// that once passed or hung: records that no call writes, files that are not what the record says
// or not files at all, names that would forge a line, and weak generators' bytes, made by small
// generators here, that only a battery found. Each row in a fresh copy of the call's directory.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t mbyte = 1 << 20;
// Two workers of 32 MByte: files of 64 MiB, in which the weak bytes below still show.
constexpr std::size_t fileBytes = 64 * mbyte;
// One worker's buffer, half of fileBytes. It must agree with -n 32 and -t 2 in the test's first
// call: one row splits mt.dat here and looks for 33554432, this number, in r.json.
constexpr std::size_t bufferBytes = 32 * mbyte;

// A call's directory, made once: its result files and the files of mt, getrandom and chacha20.
class Call {
  public:
    // Runs tarvix inside directory_, which as a member exists before this body starts, so the
    // relative names r.json and r.csv land there. A nonzero exit throws, so no test goes on with a
    // half-made directory.
    explicit Call(const std::vector<std::string>& arguments) {
        std::vector<std::string> words = {"--skip-vendor-check"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        words.insert(words.end(), {"--json", "r.json", "--csv", "r.csv"});
        const auto run = testsupport::runProcess(TARVIX_PROGRAM, words,
                                                 testsupport::inDirectory(directory_.path()));
        if (run.exitCode != 0) {
            throw std::runtime_error("tarvix failed: " + run.standardError);
        }
    }
    const fs::path& path() const { return directory_.path(); }

  private:
    testsupport::TemporaryDirectory directory_;
};

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// tarvix-verify in `directory` with `arguments`. A hang ends the test by its time limit.
Outcome verify(const fs::path& directory, const std::vector<std::string>& arguments) {
    const auto run = testsupport::runProcess(TARVIX_VERIFY_PROGRAM, arguments,
                                             testsupport::inDirectory(directory));
    return {run.exitCode, run.standardOutput, run.standardError};
}

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
    const std::string text = testsupport::readFile(file);
    return {text.begin(), text.end()};
}

void write(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    testsupport::writeFile(file, std::string(bytes.begin(), bytes.end()));
}

// The text with the first `from` replaced by `to`.
void replaceIn(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = testsupport::readFile(file);
    const std::size_t at = text.find(from);
    // A missing text throws instead of leaving the file as it was: a change in how r.json is laid
    // out then shows as an error, not as a row that tests undamaged input.
    if (at == std::string::npos) {
        throw std::runtime_error("no " + from + " in " + file.string());
    }
    testsupport::writeFile(file, text.replace(at, from.size(), to));
}

// Each bit 1 with the chance 1/2 + `bias`, independently: every byte drawn from the distribution
// of its value, by a table of 2^24 entries.
std::vector<std::uint8_t> biasedBytes(std::size_t count, double bias) {
    std::vector<std::uint8_t> table(1 << 24);
    const double one = 0.5 + bias;
    std::size_t filled = 0;
    double cumulative = 0;
    // Gives each value a stretch of the table as long as its probability, one^k * (1 - one)^(8 -
    // k) for k one bits. With a bias of 2e-4, value 0 gets 0.4998^8 * 2^24, or 65327 entries;
    // without bias it would get 65536. The running sum is rounded, not each share, so rounding
    // errors do not add up.
    for (int value = 0; value < 256; ++value) {
        const int ones = __builtin_popcount(static_cast<unsigned>(value));
        cumulative += std::pow(one, ones) * std::pow(1 - one, 8 - ones);
        const auto end = static_cast<std::size_t>(std::llround(cumulative * table.size()));
        std::fill(table.begin() + static_cast<std::ptrdiff_t>(filled),
                  table.begin() + static_cast<std::ptrdiff_t>(std::min(end, table.size())),
                  static_cast<std::uint8_t>(value));
        filled = std::min(end, table.size());
    }
    // The fixed seed gives the same bytes in each run, so the row's verdict does not change by
    // chance.
    std::mt19937_64 random(29);
    std::vector<std::uint8_t> bytes(count);
    // One 64-bit draw serves two bytes, by its bits 0 to 23 and 24 to 47; the mask 0xFFFFFF fits
    // the 2^24 entries. With an odd count the last draw gives one byte.
    for (std::size_t i = 0; i < count; i += 2) {
        const std::uint64_t draw = random();
        bytes[i] = table[draw & 0xFFFFFF];
        if (i + 1 < count) {
            bytes[i + 1] = table[(draw >> 24) & 0xFFFFFF];
        }
    }
    return bytes;
}

// Marsaglia's xorshift32 with the shifts 13, 17, 5, little-endian.
std::vector<std::uint8_t> xorshift32Bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // The start must not be 0: shifts and xors would leave the state 0 for good.
    std::uint32_t x = 2463534242;
    for (std::size_t at = 0; at + 4 <= count; at += 4) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        std::memcpy(bytes.data() + at, &x, 4);
    }
    return bytes;
}

struct Row {
    const char* name;
    // Damages the copy of the call's directory; the arguments of tarvix-verify.
    std::function<std::vector<std::string>(const fs::path&)> damage;
    int exitCode;
    // What the output says, on standard output or error.
    std::vector<std::string> says;
};

std::vector<std::string> resultsOnly(const fs::path&) {
    return {"r.json"};
}

TEST(VerifyTable, EveryDamagedOrWeakInputFailsWithItsReasonAndNothingHangs) {
    // With -n 32 and -t 2 each file has 67108864 bytes, the number in the expected texts. Weak or
    // repeated bytes go into chacha20.dat, for which, as those texts say, no start state is
    // recorded: there is no stream to compare with, so the bytes themselves must give them away.
    const Call call(
        {"--generators", "mt,getrandom,chacha20,pcg64", "-n", "32", "-i", "2", "-t", "2"});
    const Call eight({"--generators", "chacha20", "-n", "1", "-i", "1", "-t", "8"});

    const Row rows[] = {
        {"runs that record no state, emptied and cut",
         [](const fs::path& d) {
             fs::resize_file(d / "getrandom.dat", 0);
             fs::resize_file(d / "chacha20.dat", 1000);
             return resultsOnly(d);
         },
         1,
         {"getrandom.dat: kein Startzustand aufgezeichnet; kürzer als aufgezeichnet (0 von "
          "67108864 Bytes); ",
          "chacha20.dat: kein Startzustand aufgezeichnet; kürzer als aufgezeichnet (1000 von "
          "67108864 Bytes); "}},
        {"a MiB of other bytes before each worker's buffer, the offsets moved to match",
         [](const fs::path& d) {
             // Puts 1 MiB of 0x33 before each buffer. Worker 0 then starts at 1048576 and worker 1
             // at 33554432 + 2 * 1048576 = 35651584, the offsets written to r.json below. The
             // streams still match there, so only the bytes that no worker claims make the row
             // fail.
             const std::vector<std::uint8_t> old = bytesOf(d / "mt.dat");
             std::vector<std::uint8_t> moved(mbyte, 0x33);
             moved.insert(moved.end(), old.begin(), old.begin() + bufferBytes);
             moved.insert(moved.end(), mbyte, 0x33);
             moved.insert(moved.end(), old.begin() + bufferBytes, old.end());
             write(d / "mt.dat", moved);
             replaceIn(d / "r.json", "\"file_offset\": 33554432", "\"file_offset\": 35651584");
             replaceIn(d / "r.json", "\"file_offset\": 0", "\"file_offset\": 1048576");
             return resultsOnly(d);
         },
         1,
         {"mt.dat: Strom wie aufgezeichnet (2 Worker); Bytes 0 bis 1048575 vor dem Puffer von "
          "Worker 0 von Mersenne-Twister/threads:2 schrieb kein Lauf, und 1 weitere Lücken; "}},
        {"an offset whose sum with the buffer wraps, and an empty file",
         [](const fs::path& d) {
             fs::resize_file(d / "mt.dat", 0);
             // The offset is 2^64 - 1048576; adding the buffer's 33554432 bytes in 64 bits gives
             // 32505856, which looks like an ordinary end. The first offset 0 in r.json is that of
             // benchmarks[0].workers[0], as the expected text names it.
             replaceIn(d / "r.json", "\"file_offset\": 0", "\"file_offset\": 18446744073708503040");
             return resultsOnly(d);
         },
         1,
         {"FEHLER: r.json: \"benchmarks[0].workers[0].file_offset\" ist 18446744073708503040: der "
          "Puffer reichte über das größte Dateiende hinaus (9223372036854775807 Bytes).\n"}},
        {"2^44 + 1 passes, whose skip wraps to 0",
         [](const fs::path& d) {
             // The 2^44 passes before the last, of 2^25 bytes each, make 2^69, which is 0 in 64
             // bits, the skip of a single pass. The comma in the searched text keeps it from
             // matching a longer number that begins with 2.
             replaceIn(d / "r.json", "\"iterations\": 2,", "\"iterations\": 17592186044417,");
             return resultsOnly(d);
         },
         1,
         {"FEHLER: r.json: \"context.settings.iterations\" ist 17592186044417, tarvix schreibt 1 "
          "bis 2147483647.\n"}},
        {"2^31 - 1 passes: PCG64 jumps over them, the Mersenne Twister refuses at once",
         [](const fs::path& d) {
             // The largest number of passes in the range that the row above quotes. 2147483646
             // passes of 32 MiB are just under 2^56 bytes, the 64.0 PiB of the message. The file
             // of PCG64 was made with 2 passes, so after the jump it differs from byte 0 on.
             replaceIn(d / "r.json", "\"iterations\": 2,", "\"iterations\": 2147483647,");
             return resultsOnly(d);
         },
         1,
         {"FEHLER: mt.dat im Verzeichnis " /* the copy's */,
          ": Mersenne-Twister springt nicht voraus, und je Worker die 2147483646 Durchläufe vor "
          "dem letzten neu zu ziehen (64.0 PiB) übersteigt die Grenze von 1.0 TiB.\n",
          "getrandom.dat: kein Startzustand aufgezeichnet; FIPS",
          "pcg64.dat: Strom weicht ab: PCG64/threads:2, Worker 0, ab Byte 0, und 1 weitere "
          "Worker; "}},
        {"mt.dat a FIFO",
         [](const fs::path& d) {
             // The name must be free before mkfifo. Opening a FIFO to read blocks while no one has
             // it open for writing, so a program that opened it without looking at its type would
             // hang.
             fs::remove(d / "mt.dat");
             if (mkfifo((d / "mt.dat").c_str(), 0600) != 0) {
                 throw std::runtime_error("mkfifo");
             }
             return resultsOnly(d);
         },
         1,
         {" ist keine gewöhnliche Datei, sondern eine FIFO.\n"}},
        {"/dev/zero as the results file",
         [](const fs::path&) { return std::vector<std::string>{"/dev/zero"}; },
         1,
         {"FEHLER: /dev/zero ist länger als 268435456 Bytes (256 MiB) und damit keine "
          "Ergebnisdatei von tarvix.\n"}},
        {"a file name with an escape sequence and a line end",
         [](const fs::path& d) {
             // The bytes stay as they were and only the name changes, hence exit code 0. Printed
             // raw, the line end would start a second line with "chacha20.dat: bestanden"; the
             // expected text has both control characters spelled out in one line.
             fs::rename(d / "chacha20.dat", d / "x\x1b[2J\nchacha20.dat: bestanden");
             replaceIn(d / "r.json", "\"file\": \"chacha20.dat\"",
                       "\"file\": \"x\\u001b[2J\\nchacha20.dat: bestanden\"");
             return resultsOnly(d);
         },
         0,
         {"\nx\\x1B[2J\\x0Achacha20.dat: bestanden: kein Startzustand aufgezeichnet; FIPS"}},
        {"each bit 1 with the chance 0.5 + 2e-4",
         [](const fs::path& d) {
             // In 2^29 bits the bias adds about 107374 ones, some 9 times the standard deviation
             // of 11585, though the share is still 50.02 % and the mean byte 127.55.
             write(d / "chacha20.dat", biasedBytes(fileBytes, 2e-4));
             return resultsOnly(d);
         },
         1,
         {"; Einsen 50.0", " σ, weit jenseits des Zufalls); Mittelwert 127.5", "NICHT BESTANDEN"}},
        {"xorshift32 (13, 17, 5)",
         [](const fs::path& d) {
             // Each step is linear in the 32 bits of state, so bit 0 follows a recurrence of
             // length 32 at most, while 8192 random bits need about half their number.
             write(d / "chacha20.dat", xorshift32Bytes(fileBytes));
             return resultsOnly(d);
         },
         1,
         {"; lineare Komplexität von Bit 0 der ersten 8192 32-Bit-Wörter 32 (Zufall: um 4096), "
          "weit unter dem Zufall; NICHT BESTANDEN\n"}},
        {"two identical files in one call",
         [](const fs::path& d) {
             // The target exists already, and without overwrite_existing copy_file would throw.
             // The repeat shows only when one file is compared with the other.
             fs::copy_file(d / "getrandom.dat", d / "chacha20.dat",
                           fs::copy_options::overwrite_existing);
             return resultsOnly(d);
         },
         1,
         {"; Bytes 0 bis 67108863 (Worker 0 von ChaCha20/threads:2) wiederholen Bytes 0 bis "
          "67108863 von getrandom.dat; NICHT BESTANDEN\n"}},
        {"a MiB repeated every 16 MiB",
         [](const fs::path& d) {
             std::vector<std::uint8_t> bytes = bytesOf(d / "chacha20.dat");
             // Copies go to 16, 32 and 48 MiB: the first is named in the expected text, the others
             // are its 2 further repeats.
             for (std::size_t at = 16 * mbyte; at < fileBytes; at += 16 * mbyte) {
                 std::copy_n(bytes.begin(), mbyte, bytes.begin() + static_cast<std::ptrdiff_t>(at));
                 // A copy ends where its next byte differs from the original's, which a random
                 // byte after it would not once in 256 calls.
                 if (at + mbyte < fileBytes) {
                     bytes[at + mbyte] = static_cast<std::uint8_t>(bytes[mbyte] ^ 0xFF);
                 }
             }
             write(d / "chacha20.dat", bytes);
             return resultsOnly(d);
         },
         1,
         {"; Bytes 16777216 bis 17825791 (Worker 0 von ChaCha20/threads:2) wiederholen Bytes 0 "
          "bis 1048575 (Worker 0 von ChaCha20/threads:2), und 2 weitere Wiederholungen; "}},
        {"the result file named from another directory",
         [](const fs::path& d) {
             // The loop below sees this directory and starts tarvix-verify in it. The row passes
             // only if mt.dat is looked for beside r.json and not in the working directory.
             fs::create_directory(d / "elsewhere");
             return std::vector<std::string>{"../r.json"};
         },
         0,
         {"mt.dat: Strom wie aufgezeichnet (2 Worker); "}},
        {"the CSV given instead of the JSON",
         [](const fs::path&) { return std::vector<std::string>{"r.csv"}; },
         1,
         {"FEHLER: r.csv: die CSV-Datei eines Aufrufs (tarvix --csv), nicht seine JSON-Datei "
          "(tarvix --json), die tarvix-verify liest.\n"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::TemporaryDirectory copy;
        fs::copy(call.path(), copy.path(), fs::copy_options::recursive);
        // The damage comes before runIn is chosen, because one row makes the directory that
        // decides it.
        const std::vector<std::string> arguments = row.damage(copy.path());
        const fs::path runIn =
            fs::exists(copy.path() / "elsewhere") ? copy.path() / "elsewhere" : copy.path();
        const Outcome outcome = verify(runIn, arguments);
        EXPECT_EQ(outcome.exitCode, row.exitCode) << outcome.out << outcome.err;
        const std::string all = outcome.out + outcome.err;
        for (const std::string& said : row.says) {
            // The line end put in front lets an expected text that begins with one match the first
            // line too.
            EXPECT_NE(("\n" + all).find(said), std::string::npos) << all;
        }
        // Every line is one file's or one failure's: no name made another.
        for (const std::string& line : testsupport::linesOf(outcome.out)) {
            // A raw line end in a file's name would cut its line in two, and the first half would
            // end in neither verdict.
            EXPECT_TRUE(line.ends_with("; bestanden") || line.ends_with("; NICHT BESTANDEN"))
                << line;
        }
    }

    // Eight workers, the second a copy of the first.
    testsupport::TemporaryDirectory copy;
    fs::copy(eight.path(), copy.path(), fs::copy_options::recursive);
    std::vector<std::uint8_t> bytes = bytesOf(copy.path() / "chacha20.dat");
    // One MiB is a whole buffer here, so worker 1's bytes 1048576 to 2097151 become those of
    // worker 0.
    std::copy_n(bytes.begin(), mbyte, bytes.begin() + mbyte);
    write(copy.path() / "chacha20.dat", bytes);
    const Outcome outcome = verify(copy.path(), {"r.json"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.out.find("; Bytes 1048576 bis 2097151 (Worker 1 von ChaCha20/threads:8) "
                               "wiederholen Bytes 0 bis 1048575 (Worker 0 von ChaCha20/threads:8); "
                               "NICHT BESTANDEN\n"),
              std::string::npos)
        << outcome.out;
}

}  // namespace
