/*
 * Turns the text of a result file into a CallRecord, and throws a RecordError with a German reason
 * as soon as something is missing, of the wrong type or out of range. The settings are read before
 * the entries of "benchmarks", because the limits of an entry depend on the buffer size. Small
 * readers fetch a typed member or throw; each gets in `where` the path of the enclosing object, so
 * that a message names the place, such as benchmarks[0].workers[1].file_offset. recordedLibraries
 * reads the same text only for the libraries it names; readCallRecord then needs the matching
 * loaded entries.
 */
#include "tarvix-verify/call_record.h"

#include <algorithm>
#include <utility>

#include "generators/catalogue.h"
#include "generators/generator_library.h"
#include "tarvix-verify/json_value.h"
#include "tarvix-verify/printable.h"
#include "tarvix/common/byte_counts.h"
#include "tarvix/common/state_words.h"

namespace verify {
namespace {

// The catalogue's entry whose `field` is `value`; null when none is.
const generators::CatalogueEntry* entryWith(std::string_view generators::CatalogueEntry::*field,
                                            std::string_view value) {
    // The pointer to member serves as the projection, so one search covers names and labels alike.
    // Where several entries share the value, the first in catalogue order is taken.
    const auto found = std::ranges::find(generators::catalogue, value, field);
    return found != generators::catalogue.end() ? &*found : nullptr;
}

// As this never returns, callers may use a pointer or an optional right after the check that calls
// it, and a function may end in a call of it without returning a value.
[[noreturn]] void refuse(const std::string& reason) {
    throw RecordError(reason);
}

// `where` is the path of `object` with its closing dot, or empty for the document itself. A member
// that is present but null passes here; the caller's type check decides about it. The value is not
// copied, so the document has to outlive the reference.
const json::Value& member(const json::Value& object, std::string_view key,
                          const std::string& where) {
    const json::Value* value = object.member(key);
    if (value == nullptr) {
        refuse("\"" + where + std::string(key) + "\" fehlt");
    }
    return *value;
}

// Zero passes here; limits are the caller's matter.
std::uint64_t wholeNumber(const json::Value& object, std::string_view key,
                          const std::string& where) {
    const auto number = member(object, key, where).asUnsigned();
    if (!number) {
        refuse("\"" + where + std::string(key) + "\" ist keine ganze Zahl");
    }
    return *number;
}

// A count that tarvix takes on its command line: 1 to largestTarvixCount.
std::uint64_t tarvixCount(const json::Value& object, std::string_view key,
                          const std::string& where) {
    const std::uint64_t number = wholeNumber(object, key, where);
    // Refusing zero also protects the division by the buffer size in run().
    if (number == 0 || number > largestTarvixCount) {
        refuse("\"" + where + std::string(key) + "\" ist " + std::to_string(number) +
               ", tarvix schreibt 1 bis " + std::to_string(largestTarvixCount));
    }
    return number;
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

// An empty list passes; where the number of elements matters, as for the workers, the caller
// compares it.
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
    // A value that is not a string and a string that is not such a number end in the same refusal,
    // so a word written as a JSON number is not accepted either.
    if (const std::string* digits = value.asString()) {
        if (const auto word = tarvix::stateWordOf(*digits)) {
            return *word;
        }
    }
    refuse("\"" + where + "\" enthält ein Wort, das keine Hexadezimalzahl von 64 Bit ist");
}

// `bufferBytes` must not exceed largestFileBytes, or the subtraction below would wrap around.
// run() has made sure of it: it lets at least one thread through only if that many buffers fit
// into the largest file.
RecordedWorker worker(const json::Value& entry, std::uint64_t bufferBytes,
                      const std::string& where) {
    RecordedWorker recorded;
    const json::Value& offset = member(entry, "file_offset", where);
    // The member must be present but may be null, which leaves fileOffset empty.
    if (!offset.isNull()) {
        const auto number = offset.asUnsigned();
        if (!number) {
            refuse("\"" + where + "file_offset\" ist weder null noch eine ganze Zahl");
        }
        // Subtracting from the limit instead of adding to the offset keeps a huge offset from
        // wrapping past the check. With a buffer of 1000 bytes the largest offset accepted is
        // 9223372036854774807, whose buffer ends exactly at largestFileBytes.
        if (*number > largestFileBytes - bufferBytes) {
            refuse("\"" + where + "file_offset\" ist " + std::to_string(*number) +
                   ": der Puffer reichte über das größte Dateiende hinaus (" +
                   std::to_string(largestFileBytes) + " Bytes)");
        }
        recorded.fileOffset = *number;
    }
    for (const json::Value& word : elements(entry, "start_state", where)) {
        recorded.startState.push_back(stateWord(word, where + "start_state"));
    }
    return recorded;
}

// The library that the entry names, for a generator of the user's own; none for the others.
std::optional<RecordedLibrary> libraryOf(const json::Value& entry, const std::string& where) {
    // The member "library" alone decides. Once it is there, the generator's name and the hash are
    // required too, and an entry without them is refused rather than taken for one of the
    // catalogue's.
    if (entry.member("library") == nullptr) {
        return std::nullopt;
    }
    return RecordedLibrary{text(entry, "library", where), text(entry, "library_generator", where),
                           text(entry, "library_sha256", where)};
}

// The loaded library's generator that the entry names by its name and its library's hash. A
// result file never makes a library load: without one of them the run is refused.
const generators::CatalogueEntry* libraryGenerator(
    const RecordedLibrary& library, const json::Value& entry, const std::string& where,
    std::span<const generators::CatalogueEntry* const> libraries) {
    // Name and hash must both match: a library can hold several generators, and two builds of it
    // can use the same name. The recorded path is not compared, so the library may have moved
    // since the run. Each entry in `libraries` must have its `library` set, as it is followed
    // without a test.
    const auto found =
        std::ranges::find_if(libraries, [&](const generators::CatalogueEntry* loaded) {
            return loaded->name == library.generator && loaded->library->sha256() == library.sha256;
        });
    if (found == libraries.end()) {
        refuse("\"" + where + "library\" nennt den Generator " + printable(library.generator) +
               " der Bibliothek " + printable(library.path) + " (SHA-256 " +
               printable(library.sha256) +
               "); tarvix-verify lädt eine Bibliothek nur, wenn --library sie nennt und ihr "
               "SHA-256 dieser ist");
    }
    // The entry names its generator twice, and the two names have to agree.
    if (text(entry, "run", where) != library.generator) {
        refuse("\"" + where + "run\" ist nicht der Generator " + printable(library.generator) +
               " der Bibliothek");
    }
    return *found;
}

// The generator of the entry's run: the one its "run" names, or in an older entry, which names
// none, the one of its label; null when tarvix-verify knows no such run.
const generators::CatalogueEntry* generatorOf(
    const json::Value& entry, const RecordedRun& recorded, const std::string& where,
    std::span<const generators::CatalogueEntry* const> libraries) {
    // Asked first, so that a user's generator that bears the name of a run in the catalogue is
    // still matched against its library and not against the catalogue.
    if (const auto library = libraryOf(entry, where)) {
        return libraryGenerator(*library, entry, where, libraries);
    }
    // The label is then all that identifies the run, and there is no second name to check it
    // against.
    if (entry.member("run") == nullptr) {
        return entryWith(&generators::CatalogueEntry::label, recorded.label);
    }
    const std::string& name = text(entry, "run", where);
    const generators::CatalogueEntry* generator = generatorOfRun(name);
    // An unknown name is not refused here. The null goes back to run(), which objects only if the
    // entry lists workers; without them the entry can still count through the file it names.
    if (generator != nullptr && generator->label != recorded.label) {
        refuse("\"" + where + "run\" nennt den Lauf " + printable(name) +
               ", dessen Label nicht \"" + printable(recorded.label) + "\" ist");
    }
    return generator;
}

// The run's file: the one the entry names, none where it names null; in an older entry, which
// names none, the file of its run. Whether the file is known at all.
bool readFile(const json::Value& entry, const generators::CatalogueEntry* generator,
              RecordedRun& recorded, const std::string& where) {
    // A null or an empty string is a known answer: the run wrote no file, and the result is true
    // with an empty name. Only when the member is missing does the generator's file name step in,
    // and without a generator the result is false.
    if (const json::Value* file = entry.member("file")) {
        if (!file->isNull() && file->asString() == nullptr) {
            refuse("\"" + where + "file\" ist weder null noch eine Zeichenkette");
        }
        recorded.file = file->isNull() ? "" : *file->asString();
    } else if (generator != nullptr) {
        recorded.file = generator->fileName;
    } else {
        return false;
    }
    // Covers the names from the result file and those from the catalogue alike. An empty name is
    // let through, since it stands for no file.
    if (!recorded.file.empty() && !isPlainFileName(recorded.file)) {
        refuse("\"" + where + "file\" nennt \"" + printable(recorded.file) +
               "\", keine Datei im Verzeichnis des Aufrufs");
    }
    return true;
}

// The run of the entry, and whether its file is known.
std::pair<RecordedRun, bool> run(const json::Value& entry, std::size_t index,
                                 std::uint64_t bufferBytes,
                                 std::span<const generators::CatalogueEntry* const> libraries) {
    // The order of the steps matters: generatorOf compares against the label, readFile falls back
    // on the generator's file, and worker() relies on the size check of the threads.
    const std::string where = "benchmarks[" + std::to_string(index) + "].";
    RecordedRun recorded;
    recorded.name = text(entry, "name", where);
    recorded.label = text(entry, "label", where);
    recorded.threads = tarvixCount(entry, "threads", where);
    // Dividing the limit avoids a product that could overflow. With buffers of 10^15 bytes, 9223
    // threads pass and 9224 are refused.
    if (recorded.threads > largestFileBytes / bufferBytes) {
        refuse(std::to_string(recorded.threads) + " Puffer von " + std::to_string(bufferBytes) +
               " Bytes (\"" + where + "threads\") ergäben eine Datei über dem größten Dateiende");
    }
    const generators::CatalogueEntry* generator = generatorOf(entry, recorded, where, libraries);
    const bool fileKnown = readFile(entry, generator, recorded, where);
    if (entry.member("workers") != nullptr) {
        // Start states are of use only with a generator that can make the stream again, so an
        // entry with workers is refused without one, while an entry without workers may have an
        // unknown generator.
        if (generator == nullptr || !generator->recordsItsState()) {
            refuse("\"" + where + "workers\": den Generator von \"" + printable(recorded.label) +
                   "\" kennt tarvix-verify nicht");
        }
        // Also reached when the entry says null: a run with workers needs a file name even where
        // all its offsets are null.
        if (recorded.file.empty()) {
            refuse("\"" + where + "file\" fehlt");
        }
        // Set only here, so a null generator in a RecordedRun means that no start states were
        // recorded, even if the run itself is known.
        recorded.generator = generator;
        const auto& workers = elements(entry, "workers", where);
        if (workers.size() != recorded.threads) {
            refuse("\"" + where + "workers\" nennt " + std::to_string(workers.size()) +
                   " Worker, der Lauf hatte " + std::to_string(recorded.threads));
        }
        for (std::size_t i = 0; i < workers.size(); ++i) {
            recorded.workers.push_back(
                worker(workers[i], bufferBytes, where + "workers[" + std::to_string(i) + "]."));
        }
        // tarvix writes every worker's buffer into the file or none: into a device or a pipe.
        const auto placed = std::ranges::count_if(
            recorded.workers, [](const RecordedWorker& w) { return w.fileOffset.has_value(); });
        // Of 4 workers, 0 or 4 with an offset pass, and 1 to 3 are refused.
        if (placed != 0 && static_cast<std::size_t>(placed) != recorded.workers.size()) {
            refuse("\"" + where +
                   "workers\" nennt für manche Worker eine Stelle in der Datei "
                   "(\"file_offset\"), für andere keine");
        }
    }
    return {std::move(recorded), fileKnown};
}

// Where the text shows that it is tarvix's CSV (--csv): its first comment or its header.
bool looksLikeTarvixCsv(std::string_view text) {
    // Other lines may come before the header, so it is also looked for at the start of a later
    // line.
    return text.starts_with("# tarvix") || text.starts_with("threads,label,") ||
           text.find("\nthreads,label,") != std::string_view::npos;
}

// The look for CSV comes only after parsing has failed, so valid JSON is not mistaken for it,
// whatever text it contains.
json::Value parsedDocument(std::string_view text) {
    try {
        return json::parse(text);
    } catch (const json::ParseError& error) {
        if (looksLikeTarvixCsv(text)) {
            refuse(
                "die CSV-Datei eines Aufrufs (tarvix --csv), nicht seine JSON-Datei "
                "(tarvix --json), die tarvix-verify liest");
        }
        // Picks between two messages. An error at the first character that is not blank means that
        // the text is no JSON at all, a later one that the JSON is damaged: after two leading
        // blanks, an error at offset 2 gives the first message and one at offset 40 the second. A
        // blank or empty text gives the first as well.
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos || error.offset() == first) {
            refuse("keine JSON-Datei (" + std::string(error.what()) + " bei Byte " +
                   std::to_string(error.offset()) +
                   "); tarvix-verify liest die JSON-Datei eines "
                   "Aufrufs (tarvix --json)");
        }
        refuse(std::string("kein gültiges JSON (") + error.what() + " bei Byte " +
               std::to_string(error.offset()) + ")");
    }
}

// The text as a result file of tarvix: an object with the context that tarvix writes.
json::Value resultsDocument(std::string_view text) {
    json::Value document = parsedDocument(text);
    if (document.kind() != json::Value::Kind::object) {
        refuse("kein JSON-Objekt");
    }
    // Only the presence of the version counts; its value is not looked at.
    if (member(document, "context", "").member("tarvix_version") == nullptr) {
        refuse("keine Ergebnisdatei von tarvix (\"context.tarvix_version\" fehlt)");
    }
    return document;
}

}  // namespace

// Looks in the catalogue alone; generators of loaded libraries are not found by this.
const generators::CatalogueEntry* generatorOfRun(std::string_view name) {
    return entryWith(&generators::CatalogueEntry::name, name);
}

// The length 3 is needed because the last character of the set is NUL, at which a view made from
// the bare literal would end. Only the whole names "." and ".." are refused, so "a..b" is a plain
// name.
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::vector<RecordedLibrary> recordedLibraries(std::string_view text) {
    const json::Value document = resultsDocument(text);
    std::vector<RecordedLibrary> libraries;
    const auto& benchmarks = elements(document, "benchmarks", "");
    for (std::size_t i = 0; i < benchmarks.size(); ++i) {
        const std::string where = "benchmarks[" + std::to_string(i) + "].";
        if (auto library = libraryOf(benchmarks[i], where)) {
            // The path is left out of the comparison: two entries with the same hash and generator
            // but different paths give one library, with the path of the first.
            const bool known = std::ranges::any_of(libraries, [&](const RecordedLibrary& earlier) {
                return earlier.sha256 == library->sha256 && earlier.generator == library->generator;
            });
            if (!known) {
                libraries.push_back(*std::move(library));
            }
        }
    }
    return libraries;
}

CallRecord readCallRecord(std::string_view text,
                          std::span<const generators::CatalogueEntry* const> libraries) {
    const json::Value document = resultsDocument(text);
    const json::Value& context = member(document, "context", "");
    const json::Value& settings = member(context, "settings", "context.");
    const std::string where = "context.settings.";

    CallRecord record;
    // The count is below 2^31, so the product fits into 64 bits for a factor of up to 2^33.
    // Whether such a buffer fits into a file is checked with each run.
    record.bufferBytes = tarvixCount(settings, "buffer_mbyte", where) *
                         static_cast<std::uint64_t>(tarvix::bytesPerMByte);
    record.iterations = tarvixCount(settings, "iterations", where);
    record.append = truth(settings, "append", where);
    // Both settings must be true. When write_to_file is false, the second is not read and may be
    // missing.
    record.wroteFiles =
        truth(settings, "write_to_file", where) && truth(settings, "write_to_memory", where);

    const auto& benchmarks = elements(document, "benchmarks", "");
    for (std::size_t i = 0; i < benchmarks.size(); ++i) {
        auto [recorded, fileKnown] = run(benchmarks[i], i, record.bufferBytes, libraries);
        // An entry goes one of three ways: with a file name into runs, with an unknown file into
        // the list of labels, and a run known to have written no file into neither.
        if (!recorded.file.empty()) {
            record.runs.push_back(std::move(recorded));
        } else if (!fileKnown) {
            record.runsWithoutKnownFile.push_back(recorded.label);
        }
    }
    return record;
}

}  // namespace verify
