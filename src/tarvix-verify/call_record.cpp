/*
 * Turns the JSON text of a result file into a CallRecord, or throws RecordError with a German
 * reason at the first thing that does not fit. readCallRecord parses the text, takes the call's
 * settings from context.settings and passes the elements of benchmarks to run, which passes the
 * entries of a recording run to worker. They read members through small typed getters, in which a
 * missing member or a wrong type ends in refuse. `where` carries the path down through these
 * calls, so that a message names the exact place.
 */
#include "tarvix-verify/call_record.h"

#include <array>
#include <charconv>

#include "tarvix-verify/json_value.h"

namespace verify {
namespace {

// The factor from buffer_mbyte to bufferBytes, 2^20.
constexpr std::uint64_t mbyte = 1048576;

// The runs of tarvix by their labels: the file each writes (none for the dummy) and the
// generator of those that record their start states. tarvix names the file of a recording run
// itself; the others' names are the program's fixed ones.
struct KnownRun {
    // Compared whole and with case against the label in the result file.
    std::string_view label;
    std::string_view file;
    std::optional<Generator> generator;
};
// The size has to grow with the list: left larger than the number of entries, it would add entries
// with an empty label, which a run labelled "" would then match.
constexpr std::array<KnownRun, 15> knownRuns = {{
    {"Dummy Byte", "", std::nullopt},
    {"Marsaglia", "mwc.dat", Generator::multiplyWithCarry},
    {"MCG", "mcg.dat", Generator::congruential},
    {"Mersenne-Twister", "mt.dat", Generator::mersenneTwister},
    {"tarvix16", "tarvix16.dat", std::nullopt},
    {"tarvix32", "tarvix32.dat", std::nullopt},
    {"tarvix64", "tarvix64.dat", std::nullopt},
    {"getrandom", "getrandom.dat", std::nullopt},
    {"ChaCha20", "chacha20.dat", std::nullopt},
    {"AES-128-CTR", "aes128ctr.dat", std::nullopt},
    {"xoshiro256**", "xoshiro256.dat", Generator::xoshiro256},
    {"PCG64", "pcg64.dat", Generator::pcg64},
    {"tarvixseed16", "tarvixseed16.dat", std::nullopt},
    {"tarvixseed32", "tarvixseed32.dat", std::nullopt},
    {"tarvixseed64", "tarvixseed64.dat", std::nullopt},
}};

// Null means that the label is not in the table, which callers tell apart from a known run whose
// file is empty. The pointer stays valid, as the table is static.
const KnownRun* knownRun(std::string_view label) {
    for (const KnownRun& run : knownRuns) {
        if (run.label == label) {
            return &run;
        }
    }
    return nullptr;
}

// As this never returns, callers may go on to use the pointer or optional they have just tested,
// and stateWord can end in this call without a return statement.
[[noreturn]] void refuse(const std::string& reason) {
    throw RecordError(reason);
}

// `where` is empty at the top level and otherwise ends in its dot: "context.settings." and
// "iterations" give "context.settings.iterations" in the message.
const json::Value& member(const json::Value& object, std::string_view key,
                          const std::string& where) {
    const json::Value* value = object.member(key);
    if (value == nullptr) {
        refuse("\"" + where + std::string(key) + "\" fehlt");
    }
    return *value;
}

std::uint64_t wholeNumber(const json::Value& object, std::string_view key,
                          const std::string& where) {
    const auto number = member(object, key, where).asUnsigned();
    if (!number) {
        refuse("\"" + where + std::string(key) + "\" ist keine ganze Zahl");
    }
    return *number;
}

bool truth(const json::Value& object, std::string_view key, const std::string& where) {
    const auto value = member(object, key, where).asBoolean();
    if (!value) {
        refuse("\"" + where + std::string(key) + "\" ist weder true noch false");
    }
    return *value;
}

const std::string& text(const json::Value& object, std::string_view key, const std::string& where) {
    const std::string* value = member(object, key, where).asString();
    if (value == nullptr) {
        refuse("\"" + where + std::string(key) + "\" ist keine Zeichenkette");
    }
    return *value;
}

const std::vector<json::Value>& elements(const json::Value& object, std::string_view key,
                                         const std::string& where) {
    const std::vector<json::Value>* value = member(object, key, where).asArray();
    if (value == nullptr) {
        refuse("\"" + where + std::string(key) + "\" ist keine Liste");
    }
    return *value;
}

// A word of a start state: 1 to 16 hexadecimal digits.
std::uint64_t stateWord(const json::Value& value, const std::string& where) {
    // from_chars stops at the first character that is no hexadecimal digit, so the whole text
    // counts only if it stopped at the end: "0x1f" is read as 0 up to the x and refused. The limit
    // of 16 digits keeps the word within 64 bits; it refuses longer texts even if their extra
    // digits are leading zeros.
    const std::string* digits = value.asString();
    std::uint64_t word = 0;
    if (digits != nullptr && !digits->empty() && digits->size() <= 16) {
        const char* end = digits->data() + digits->size();
        const auto [stop, error] = std::from_chars(digits->data(), end, word, 16);
        if (error == std::errc() && stop == end) {
            return word;
        }
    }
    refuse("\"" + where + "\" enthält ein Wort, das keine Hexadezimalzahl von 64 Bit ist");
}

// file_offset has to be there even when no file was written: null leaves fileOffset empty, while a
// missing member is refused.
RecordedWorker worker(const json::Value& entry, const std::string& where) {
    RecordedWorker recorded;
    const json::Value& offset = member(entry, "file_offset", where);
    if (!offset.isNull()) {
        const auto number = offset.asUnsigned();
        if (!number) {
            refuse("\"" + where + "file_offset\" ist weder null noch eine ganze Zahl");
        }
        recorded.fileOffset = *number;
    }
    for (const json::Value& word : elements(entry, "start_state", where)) {
        recorded.startState.push_back(stateWord(word, where + "start_state"));
    }
    return recorded;
}

RecordedRun run(const json::Value& entry, std::size_t index) {
    const std::string where = "benchmarks[" + std::to_string(index) + "].";
    RecordedRun recorded;
    recorded.name = text(entry, "name", where);
    recorded.label = text(entry, "label", where);
    recorded.threads = wholeNumber(entry, "threads", where);
    const KnownRun* known = knownRun(recorded.label);
    // A name in the entry goes before the one in the table, even an empty one, which then stands
    // for no file. An unknown label without the member leaves the name empty too.
    if (const json::Value* file = entry.member("file")) {
        if (file->asString() == nullptr) {
            refuse("\"" + where + "file\" ist keine Zeichenkette");
        }
        recorded.file = *file->asString();
    } else if (known != nullptr) {
        recorded.file = known->file;
    }
    // The name comes from the result file, so one such as "../mt.dat" is refused before it gets
    // into the record. An empty name passes, as it means no file.
    if (!recorded.file.empty() && !isPlainFileName(recorded.file)) {
        refuse("\"" + where + "file\" nennt \"" + recorded.file +
               "\", keine Datei im Verzeichnis des Aufrufs");
    }
    // The generator is set only together with the workers. A run with a label such as "MCG" but
    // without this member is still accepted, with no generator.
    if (entry.member("workers") != nullptr) {
        if (known == nullptr || !known->generator) {
            refuse("\"" + where + "workers\": den Generator von \"" + recorded.label +
                   "\" kennt tarvix-verify nicht");
        }
        // The table names a file for every run with a generator, so the name can be empty here
        // only if the entry itself gives "".
        if (recorded.file.empty()) {
            refuse("\"" + where + "file\" fehlt");
        }
        recorded.generator = known->generator;
        const auto& workers = elements(entry, "workers", where);
        // One entry per thread: "threads": 2 needs exactly two workers.
        if (workers.size() != recorded.threads) {
            refuse("\"" + where + "workers\" nennt " + std::to_string(workers.size()) +
                   " Worker, der Lauf hatte " + std::to_string(recorded.threads));
        }
        for (std::size_t i = 0; i < workers.size(); ++i) {
            recorded.workers.push_back(
                worker(workers[i], where + "workers[" + std::to_string(i) + "]."));
        }
    }
    return recorded;
}

}  // namespace

bool isPlainFileName(std::string_view name) {
    // The length 3 is given because the list ends in a NUL character that belongs to it; without
    // the length the view would stop before it and names with a NUL would pass.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

CallRecord readCallRecord(std::string_view text) {
    json::Value document;
    try {
        document = json::parse(text);
    } catch (const json::ParseError& error) {
        refuse(std::string("kein gültiges JSON (") + error.what() + " bei Byte " +
               std::to_string(error.offset()) + ")");
    }
    if (document.kind() != json::Value::Kind::object) {
        refuse("kein JSON-Objekt");
    }
    const json::Value& context = member(document, "context", "");
    if (context.member("tarvix_version") == nullptr) {
        refuse("keine Ergebnisdatei von tarvix (\"context.tarvix_version\" fehlt)");
    }
    const json::Value& settings = member(context, "settings", "context.");
    const std::string where = "context.settings.";

    CallRecord record;
    const std::uint64_t bufferMbyte = wholeNumber(settings, "buffer_mbyte", where);
    record.iterations = wholeNumber(settings, "iterations", where);
    // At most 2^40 MiB, so that the product with 2^20 below is at most 2^60 and cannot overflow 64
    // bits.
    if (bufferMbyte == 0 || bufferMbyte > (std::uint64_t{1} << 40) || record.iterations == 0) {
        refuse("\"" + where + "buffer_mbyte\" oder \"" + where +
               "iterations\" liegt nicht über 0 "
               "oder ist zu groß");
    }
    record.bufferBytes = bufferMbyte * mbyte;
    record.append = truth(settings, "append", where);
    // write_to_memory is looked up only if write_to_file is true.
    record.wroteFiles =
        truth(settings, "write_to_file", where) && truth(settings, "write_to_memory", where);

    const auto& benchmarks = elements(document, "benchmarks", "");
    for (std::size_t i = 0; i < benchmarks.size(); ++i) {
        RecordedRun recorded = run(benchmarks[i], i);
        // A run without a file is not put into runs. If its label is known, as with "Dummy Byte",
        // it is dropped silently; an unknown label is kept for the caller to report.
        if (!recorded.file.empty()) {
            record.runs.push_back(std::move(recorded));
        } else if (knownRun(recorded.label) == nullptr) {
            record.runsWithoutKnownFile.push_back(recorded.label);
        }
    }
    return record;
}

}  // namespace verify
