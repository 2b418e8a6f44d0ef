/*
 * Turns the outcome of a call into its two forms: consoleLine joins the German phrases of the
 * helpers ending in Part into one line per file, and findingsDocument builds nested JSON objects
 * from the helpers ending in Member. Both read the same FileReport and change nothing in it; the
 * verdicts come ready-made from the report, and only the wording and a few derived numbers arise
 * here. The console line names the first finding of a kind and counts the others, while the JSON
 * lists every one. A file that could not be checked has no FileReport and appears in the JSON with
 * its error alone.
 */
#include "tarvix-verify/report.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "tarvix-verify/printable.h"
#include "tarvix-verify/version.h"

namespace verify {
namespace {

// Formats into a fixed buffer: vsnprintf cuts a longer result at 255 bytes and still ends it with
// a zero, so names or lists of open length are joined as strings instead. The attribute has the
// compiler check the arguments against the format.
__attribute__((format(printf, 1, 2))) std::string formatted(const char* format, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

std::string number(std::uint64_t value) {
    return std::to_string(value);
}

// Tells the cases apart from the least recorded to the most: no start state, no worker in this
// file, then agreement or the first difference. The two early returns also guarantee that front()
// below has an element.
std::string streamPart(const FileReport& report) {
    if (!report.streamsRecorded) {
        return "kein Startzustand aufgezeichnet";
    }
    if (report.buffers.empty()) {
        return "kein Worker in der Datei aufgezeichnet";
    }
    // The predicate tests whether a difference is present, not its value, so one at byte 0 counts
    // too. The first match in the order of the buffers is named, which need not be the one at the
    // lowest offset.
    const auto differing = std::find_if(report.buffers.begin(), report.buffers.end(),
                                        [](const BufferResult& b) { return b.firstDifference; });
    // A stream's file is described as one stream, without worker numbers or a count of others.
    if (report.ofStream) {
        if (differing == report.buffers.end()) {
            return "Strom von " + printable(report.buffers.front().run) +
                   " wie aus dem Startzustand";
        }
        // A difference at the offset equal to the file's size lies just behind its last byte: the
        // bytes present agree, but the file ends there. The note keeps it from being read as a
        // wrong byte.
        return "Strom weicht ab Byte " + number(*differing->firstDifference) + " ab" +
               (*differing->firstDifference == report.size ? " (Dateiende)" : "");
    }
    if (differing == report.buffers.end()) {
        return "Strom wie aufgezeichnet (" + number(report.buffers.size()) + " Worker)";
    }
    // Counting starts behind the worker already named; differing is not the end here, since that
    // case has returned above.
    const auto others =
        std::count_if(differing + 1, report.buffers.end(),
                      [](const BufferResult& b) { return b.firstDifference.has_value(); });
    std::string part = "Strom weicht ab: " + printable(differing->run) + ", Worker " +
                       number(differing->worker) + ", ab Byte " +
                       number(*differing->firstDifference);
    if (*differing->firstDifference == report.size) {
        part += " (Dateiende)";
    }
    if (others > 0) {
        part += ", und " + number(static_cast<std::uint64_t>(others)) + " weitere Worker";
    }
    return part;
}

// The end is inclusive: offset 100 with 50 bytes gives "Bytes 100 bis 149". There must be at least
// one byte, as the end would otherwise lie before the start, or wrap around at offset 0.
std::string range(std::uint64_t offset, std::uint64_t bytes) {
    return "Bytes " + number(offset) + " bis " + number(offset + bytes - 1);
}

// "und 2 weitere Lücken": the findings after the first.
std::string andMore(std::size_t count, const char* what) {
    // The count includes the finding already named, so 3 gives "und 2 weitere". Zero and one give
    // nothing, which also keeps the unsigned subtraction from wrapping.
    return count > 1 ? ", und " + number(count - 1) + " weitere " + what : "";
}

// What the file holds against what its record says it holds; empty where the two agree.
std::string layoutPart(const FileReport& report) {
    // Up to three findings are gathered first and joined afterwards, because each can occur
    // without the others and the separator depends on which came before.
    std::vector<std::string> parts;
    const char* recorded = report.ofStream ? "der Strom" : "aufgezeichnet";
    if (report.shorterThanRecorded()) {
        parts.push_back("kürzer als " + std::string(recorded) + " (" + number(report.size) +
                        " von " + number(report.expectedSize) + " Bytes)");
    }
    if (const auto from = report.unrecordedFrom()) {
        parts.push_back(report.ofStream ? "länger als der Strom (ab Byte " + number(*from) + ")"
                                        : "länger als aufgezeichnet (ab Byte " + number(*from) +
                                              " schrieb kein Lauf)");
    }
    // Only the first gap is spelled out, with its place from `where`; the JSON holds them all.
    if (!report.unwritten.empty()) {
        const UnwrittenRange& first = report.unwritten.front();
        parts.push_back(range(first.offset, first.bytes) + " " + first.where +
                        " schrieb kein Lauf" + andMore(report.unwritten.size(), "Lücken"));
    }
    std::string part;
    for (const std::string& each : parts) {
        part += (part.empty() ? "" : "; ") + each;
    }
    return part;
}

// Brings its own leading space and vanishes for an empty owner, so callers append it without a
// test.
std::string owned(const std::string& owner) {
    return owner.empty() ? "" : " (" + owner + ")";
}

// Needs at least one repeat, which consoleLine checks before the call. One length serves both
// ranges, since a repeat is as long as its original.
std::string repeatPart(const FileReport& report) {
    const RepeatFinding& first = report.repeats.front();
    std::string part = range(first.offset, first.bytes) + owned(first.owner) + " wiederholen " +
                       range(first.earlierOffset, first.bytes);
    // An empty earlierFile stands for the same file, and only then is the earlier owner named. For
    // another file the console gives its name instead; the JSON carries the owner in both cases.
    part += first.earlierFile.empty() ? owned(first.earlierOwner)
                                      : " von " + printable(first.earlierFile);
    return part + andMore(report.repeats.size(), "Wiederholungen");
}

// Like repeatPart, reads front() and so needs a list that is not empty.
std::string equalStartPart(const FileReport& report) {
    const EqualStart& first = report.equalStarts.front();
    return first.worker + " beginnt im Startzustand von " + first.earlier +
           andMore(report.equalStarts.size(), "Worker ebenso");
}

// The figures beyond ent's, shown where they fail.
std::string failingFiguresPart(const FileReport& report) {
    // Each phrase starts with its own "; ", so that the result can be appended directly to another
    // part and is empty when nothing fails.
    const ByteFigures& bytes = report.figures.bytes;
    const StatisticsVerdict& verdict = report.verdict;
    std::string part;
    if (verdict.onesOff) {
        // The share is taken of bits, eight to a byte: 4040000 ones in 1000000 bytes give 50.5000
        // %. Both operands become doubles before they are multiplied, so the product cannot
        // overflow an integer.
        part += formatted(
            "; Einsen %.4f %% (%.1f σ, weit jenseits des Zufalls)",
            100 * static_cast<double>(bytes.ones) / (8 * static_cast<double>(bytes.bytes)),
            bytes.onesDeviations);
    }
    if (verdict.meanOff) {
        part += formatted("; Mittelwert %.4f (%.1f σ, weit jenseits des Zufalls)", bytes.mean,
                          bytes.meanDeviations);
    }
    if (verdict.complexityTooLow) {
        const LinearComplexity& complexity = report.figures.complexity;
        // The same index names the bit in the text and picks its figure from ofBit. Each bit
        // position yields a sequence as long as the number of words, and a random sequence has a
        // complexity of about half its length: 4096 words give "um 2048".
        const std::size_t bit = complexity.lowestBit();
        part += "; lineare Komplexität von Bit " + number(bit) + " der ersten " +
                number(complexity.words) + " 32-Bit-Wörter " + number(complexity.ofBit[bit]) +
                " (Zufall: um " + number(complexity.words / 2) + "), weit unter dem Zufall";
    }
    return part;
}

// Appears for every file, failing or not, with the expected number beside the count so that a few
// failed blocks in a large file do not look alarming. A file without a whole block count reads "0
// von 0" and "erwartet 0.0".
std::string blocksPart(const FileReport& report) {
    const fips::Counts& blocks = report.figures.blocks;
    std::string part =
        "FIPS 140-2: " + number(blocks.failedBlocks) + " von " + number(blocks.blocks) +
        " Blöcken durchgefallen" +
        formatted(" (erwartet %.1f)", static_cast<double>(blocks.blocks) * blockFailureChance);
    if (report.verdict.tooManyFailedBlocks) {
        part += ", weit mehr als der Zufall";
    }
    return part;
}

std::string bytesPart(const FileReport& report) {
    const ByteFigures& bytes = report.figures.bytes;
    // An empty file has no distribution to describe, so its figures are not printed at all.
    if (bytes.bytes == 0) {
        return "leer";
    }
    // The percentage may bring its own sign: "50.00" becomes "p = 50.00 %", but "< 0.01" becomes
    // "p < 0.01 %". Hence "= " goes only before a digit. The string is never empty, so its first
    // character can be read; the cast is there because isdigit is undefined for negative values.
    const std::string percentage = entPercentage(bytes.chiSquareExceeded);
    std::string part = formatted(
        "Chi-Quadrat %.2f (p %s%s %%", bytes.chiSquare,
        std::isdigit(static_cast<unsigned char>(percentage[0])) ? "= " : "", percentage.c_str());
    // At most one remark appears, and too few bytes takes precedence over both verdicts. The
    // bracket opened in the format above is closed after this chain, whichever branch runs.
    if (!report.verdict.bytesJudged) {
        part += ", zu wenige Bytes, nicht bewertet";
    } else if (report.verdict.tooUneven) {
        part += ", zu ungleichmäßig";
    } else if (report.verdict.tooEven) {
        part += ", zu gleichmäßig";
    }
    part += ")";
    if (bytes.serialCorrelation) {
        part += formatted("; serielle Korrelation %f", *bytes.serialCorrelation);
        if (report.verdict.correlated) {
            part += " (weit über dem Zufall)";
        }
    } else {
        part += "; serielle Korrelation undefiniert (alle Bytes gleich)";
    }
    part += formatted("; Entropie %f Bit je Byte", bytes.entropyBitsPerByte);
    return part;
}

// null where there is no figure.
template <typename Number>
json::Value optionalNumber(const std::optional<Number>& value) {
    // Presence decides, not value: a figure of 0 is written as 0 and stays distinct from null.
    return value ? json::Value::number(*value) : json::Value();
}

// One element per item, in the items' order.
template <typename Items, typename ToValue>
json::Value arrayOf(const Items& items, ToValue toValue) {
    // No items give an empty array, not null, so readers can iterate without a test.
    std::vector<json::Value> elements;
    elements.reserve(items.size());
    for (const auto& item : items) {
        elements.push_back(toValue(item));
    }
    return json::Value::array(std::move(elements));
}

json::Value workerMember(const BufferResult& buffer) {
    json::Value worker = json::Value::object({});
    worker.add("run", json::Value::string(buffer.run));
    // The braces permit only a conversion that loses nothing; a type that could narrow would not
    // compile.
    worker.add("worker", json::Value::number(std::uint64_t{buffer.worker}));
    worker.add("file_offset", json::Value::number(buffer.offset));
    worker.add("bytes", json::Value::number(buffer.bytes));
    // Null means that no difference was found in this worker's bytes.
    worker.add("first_difference", optionalNumber(buffer.firstDifference));
    return worker;
}

json::Value equalStartMember(const EqualStart& start) {
    json::Value pair = json::Value::object({});
    pair.add("worker", json::Value::string(start.worker));
    pair.add("same_as", json::Value::string(start.earlier));
    return pair;
}

// unrecorded_from stands in this object, although the console reports the same finding among the
// layout phrases. The flag `recorded` and the workers array together tell apart the two cases that
// streamPart words separately.
json::Value streamMember(const FileReport& report) {
    json::Value stream = json::Value::object({});
    stream.add("recorded", json::Value::boolean(report.streamsRecorded));
    stream.add("matches", json::Value::boolean(report.streamsMatch()));
    stream.add("unrecorded_from", optionalNumber(report.unrecordedFrom()));
    stream.add("workers", arrayOf(report.buffers, workerMember));
    stream.add("equal_start_states", arrayOf(report.equalStarts, equalStartMember));
    return stream;
}

json::Value gapMember(const UnwrittenRange& range) {
    json::Value gap = json::Value::object({});
    gap.add("offset", json::Value::number(range.offset));
    gap.add("bytes", json::Value::number(range.bytes));
    gap.add("where", json::Value::string(range.where));
    return gap;
}

// Goes beyond layoutPart: it also gives the earlier bytes and the runs without offsets, which the
// console line does not mention.
json::Value layoutMember(const FileReport& report) {
    json::Value layout = json::Value::object({});
    layout.add("holds", json::Value::boolean(report.layoutHolds()));
    layout.add("expected_bytes", json::Value::number(report.expectedSize));
    layout.add("earlier_bytes", json::Value::number(report.earlierBytes));
    layout.add("shorter", json::Value::boolean(report.shorterThanRecorded()));
    layout.add("unwritten", arrayOf(report.unwritten, gapMember));
    // The function itself is passed as the converter. This works only while it has a single
    // overload, as the template could not deduce its type otherwise.
    layout.add("runs_without_offsets", arrayOf(report.unplacedRuns, json::Value::string));
    return layout;
}

json::Value complexityMember(const FileReport& report) {
    const LinearComplexity& complexity = report.figures.complexity;
    json::Value member = json::Value::object({});
    member.add("words", json::Value::number(std::uint64_t{complexity.words}));
    // The position in the array is the bit's number, the same index that failingFiguresPart
    // prints.
    member.add("of_bit", arrayOf(complexity.ofBit, [](std::size_t each) {
                   return json::Value::number(std::uint64_t{each});
               }));
    member.add("lowest_random",
               json::Value::number(std::uint64_t{lowestRandomComplexity(complexity.words)}));
    member.add("judged", json::Value::boolean(report.verdict.complexityJudged));
    member.add("too_low", json::Value::boolean(report.verdict.complexityTooLow));
    return member;
}

json::Value repeatsMember(const FileReport& report) {
    return arrayOf(report.repeats, [](const RepeatFinding& repeat) {
        json::Value member = json::Value::object({});
        member.add("offset", json::Value::number(repeat.offset));
        member.add("bytes", json::Value::number(repeat.bytes));
        member.add("owner", json::Value::string(repeat.owner));
        // Empty becomes null here, so that a tool need not know that an empty name means the same
        // file.
        member.add("earlier_file", repeat.earlierFile.empty()
                                       ? json::Value()
                                       : json::Value::string(repeat.earlierFile));
        member.add("earlier_offset", json::Value::number(repeat.earlierOffset));
        member.add("earlier_owner", json::Value::string(repeat.earlierOwner));
        return member;
    });
}

json::Value blocksMember(const FileReport& report) {
    const fips::Counts& blocks = report.figures.blocks;
    json::Value member = json::Value::object({});
    member.add("blocks", json::Value::number(blocks.blocks));
    member.add("failed_blocks", json::Value::number(blocks.failedBlocks));
    member.add("monobit", json::Value::number(blocks.monobit));
    member.add("poker", json::Value::number(blocks.poker));
    member.add("runs", json::Value::number(blocks.runs));
    member.add("long_run", json::Value::number(blocks.longRun));
    member.add("continuous_run", json::Value::number(blocks.continuousRun));
    // The same product as in blocksPart; the two must change together or console and JSON will
    // disagree.
    member.add("expected_failed_blocks",
               json::Value::number(static_cast<double>(blocks.blocks) * blockFailureChance));
    member.add("chance_of_as_many", json::Value::number(report.verdict.failedBlocksChance));
    member.add("too_many", json::Value::boolean(report.verdict.tooManyFailedBlocks));
    return member;
}

json::Value bytesMember(const FileReport& report) {
    const ByteFigures& bytes = report.figures.bytes;
    const StatisticsVerdict& verdict = report.verdict;
    json::Value member = json::Value::object({});
    member.add("chi_square", json::Value::number(bytes.chiSquare));
    // A chance as a fraction, not a percentage: 0.5 here is "50.00" on the console, where
    // entPercentage multiplies by 100.
    member.add("chi_square_exceeded", json::Value::number(bytes.chiSquareExceeded));
    member.add("mean", json::Value::number(bytes.mean));
    member.add("entropy_bits_per_byte", json::Value::number(bytes.entropyBitsPerByte));
    member.add("serial_correlation", optionalNumber(bytes.serialCorrelation));
    member.add("serial_correlation_deviations", optionalNumber(verdict.correlationDeviations));
    member.add("judged", json::Value::boolean(verdict.bytesJudged));
    member.add("too_uneven", json::Value::boolean(verdict.tooUneven));
    member.add("too_even", json::Value::boolean(verdict.tooEven));
    member.add("correlated", json::Value::boolean(verdict.correlated));
    member.add("ones", json::Value::number(bytes.ones));
    member.add("ones_deviations", json::Value::number(bytes.onesDeviations));
    member.add("ones_off", json::Value::boolean(verdict.onesOff));
    member.add("mean_deviations", json::Value::number(bytes.meanDeviations));
    member.add("mean_off", json::Value::boolean(verdict.meanOff));
    return member;
}

json::Value fileMember(const FileOutcome& outcome) {
    json::Value member = json::Value::object({});
    member.add("file", json::Value::string(outcome.name));
    // The string alternative holds the reason why the file could not be checked. Such a member
    // ends after file, passed and error, so a reader must look at `error` before expecting any
    // figures.
    if (const auto* error = std::get_if<std::string>(&outcome.result)) {
        member.add("passed", json::Value::boolean(false));
        member.add("error", json::Value::string(*error));
        return member;
    }
    // Cannot throw after the branch above: the variant has only these two alternatives.
    const auto& report = std::get<FileReport>(outcome.result);
    member.add("passed", json::Value::boolean(report.passed()));
    member.add("error", json::Value());
    member.add("bytes", json::Value::number(report.size));
    member.add("layout", layoutMember(report));
    member.add("stream", streamMember(report));
    member.add("fips_140_2", blocksMember(report));
    member.add("byte_statistics", bytesMember(report));
    member.add("linear_complexity", complexityMember(report));
    member.add("period_bytes", optionalNumber(report.figures.period));
    member.add("repeats", repeatsMember(report));
    member.add("repeat_anchors_kept", json::Value::number(report.figures.anchorsKept));
    return member;
}

// Writes the limits from the constants themselves, so that a reader of the JSON can set the
// figures against them and a changed constant shows up without an edit here.
json::Value thresholdsMember() {
    json::Value member = json::Value::object({});
    member.add("beyond_chance", json::Value::number(beyondChance));
    member.add("block_failure_chance", json::Value::number(blockFailureChance));
    member.add("fewest_bytes_judged", json::Value::number(fewestBytesJudged));
    member.add("correlation_bound", json::Value::number(correlationBound));
    member.add("complexity_margin", json::Value::number(std::uint64_t{complexityMargin}));
    member.add("shortest_repeat_bytes", json::Value::number(FileRepeats::shortestRepeat));
    return member;
}

}  // namespace

std::string entPercentage(double chance) {
    const double percent = chance * 100;
    // Must come first: every comparison with NaN is false, so it would otherwise pass both bounds
    // and reach the formatting.
    if (std::isnan(percent)) {
        return "nan";
    }
    // Examples: a chance of 0.5 gives "50.00", 0.00005 is 0.005 % and gives "< 0.01", and 0.99995
    // is 99.995 % and gives "> 99.99". No percent sign is added; that is the caller's part.
    if (percent < 0.01) {
        return "< 0.01";
    }
    if (percent > 99.99) {
        return "> 99.99";
    }
    return formatted("%.2f", percent);
}

// The stream, block and byte parts are always present, the others only where there is something to
// say. Each optional part therefore brings its separator along, and the verdict closes the line.
std::string consoleLine(const FileReport& report) {
    std::string line = printable(report.name) + ": " + streamPart(report) + "; ";
    if (const std::string layout = layoutPart(report); !layout.empty()) {
        line += layout + "; ";
    }
    // failingFiguresPart follows without a separator because it starts with one whenever it is not
    // empty.
    line += blocksPart(report) + "; " + bytesPart(report) + failingFiguresPart(report);
    if (report.figures.period) {
        line += "; wiederholt sich alle " + number(*report.figures.period) + " Bytes";
    }
    // These tests are the precondition of repeatPart and equalStartPart, which read the first
    // element unchecked.
    if (!report.repeats.empty()) {
        line += "; " + repeatPart(report);
    }
    if (!report.equalStarts.empty()) {
        line += "; " + equalStartPart(report);
    }
    line += report.passed() ? "; bestanden" : "; NICHT BESTANDEN";
    return line;
}

// A file that could not be checked counts as failed, so one unreadable file fails the whole call.
// With no files at all the result is true, as all_of is for an empty range.
bool Findings::passed() const {
    return std::all_of(files.begin(), files.end(), [](const FileOutcome& outcome) {
        const auto* report = std::get_if<FileReport>(&outcome.result);
        return report != nullptr && report->passed();
    });
}

json::Value findingsDocument(const Findings& findings) {
    json::Value document = json::Value::object({});
    document.add("tarvix_verify_version", json::Value::string(std::string(version)));
    // Null where the call had no result file, which sets a stream's file apart from an empty name.
    document.add("results_file",
                 findings.resultsFile ? json::Value::string(*findings.resultsFile) : json::Value());
    document.add("directory", json::Value::string(findings.directory));
    document.add("thresholds", thresholdsMember());
    document.add("files", arrayOf(findings.files, fileMember));
    document.add("passed", json::Value::boolean(findings.passed()));
    return document;
}

}  // namespace verify
