#include "tarvix/results/result_files.h"

#include <iomanip>
#include <map>
#include <sstream>

#include "generators/generator_library.h"
#include "platform/utf8.h"
#include "tarvix/common/byte_counts.h"
#include "tarvix/common/json_strings.h"
#include "tarvix/common/json_text.h"
#include "tarvix/common/state_words.h"
#include "tarvix/results/weak_figures.h"

namespace tarvix {
namespace {
// Keeps the requested digits even when they are zeros: 12.5 with 3 decimals becomes "12.500".
std::string fixed(double number, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << number;
    return text.str();
}

void writeCaches(JsonText& json, const std::vector<platform::CacheFacts>& caches) {
    json.beginArray("caches");
    for (const auto& cache : caches) {
        json.beginObject();
        json.value("type", cache.type);
        json.value("level", cache.level);
        json.value("size", cache.sizeBytes);
        json.value("num_sharing", cache.numSharing);
        json.endObject();
    }
    json.endArray();
}

void writeSettings(JsonText& json, const CallSettings& settings) {
    const CallSettings::Effective& effective = settings.effective;
    json.beginObject("settings");
    json.value("buffer_mbyte", settings.asGiven.bufferMbyte);
    json.value("iterations", effective.iterations);
    json.beginArray("thread_counts");
    for (const std::int32_t count : effective.threadCounts) {
        json.value("", count);
    }
    json.endArray();
    json.value("write_to_file", effective.writeToFile);
    json.value("write_to_memory", effective.writeToMemory);
    json.value("bind_to_core", effective.bindToCore);
    json.value("append", effective.append);
    json.beginArray("arguments");
    for (const auto& argument : settings.asGiven.arguments) {
        json.value("", argument);
    }
    json.endArray();
    json.endObject();
}

void writeWarnings(JsonText& json, const std::vector<WeakFigureWarning>& warnings) {
    json.beginArray("warnings");
    for (const auto& warning : warnings) {
        json.beginObject();
        json.value("kind", warning.kind);
        // A warning without a benchmark name leaves the key out instead of writing an empty
        // string.
        if (!warning.benchmark.empty()) {
            json.value("benchmark", warning.benchmark);
        }
        json.value("text", warning.text);
        json.endObject();
    }
    json.endArray();
}

void writeContext(JsonText& json, const MeasurementRecord& record) {
    const auto& machine = record.machine;
    json.beginObject("context");
    json.value("date", record.date);
    json.value("host_name", machine.hostName);
    json.value("executable", record.executable);
    json.value("num_cpus", machine.numCpus);
    json.value("num_cpus_allowed", machine.numCpusAllowed);
    json.value("mhz_per_cpu", machine.mhzPerCpu);
    json.value("cpu_scaling_enabled", machine.cpuScalingEnabled);
    writeCaches(json, machine.caches);
    json.beginArray("load_avg");
    for (const double load : machine.loadAverage) {
        json.value("", load);
    }
    json.endArray();
    json.value("library_build_type", record.releaseBuild ? "release" : "debug");
    json.value("vendor", machine.processor.vendor);
    json.value("model_name", machine.processor.modelName);
    json.value("hypervisor_present", machine.processor.hypervisorPresent);
    json.value("frequency_governor", machine.frequencyGovernor);
    json.value("tarvix_version", record.version);
    writeSettings(json, record.settings);
    writeWarnings(json, weakFigureWarnings(record));
    json.endObject();
}

// Google Benchmark numbers the generators (families) in order of appearance and the runs within
// each; a name that recurs (a thread count given twice) counts as a repetition.
struct RunNumbers {
    std::int64_t familyIndex = 0;
    std::int64_t instanceIndex = 0;
    std::int64_t repetitions = 1;
    std::int64_t repetitionIndex = 0;
};

std::vector<RunNumbers> numberRuns(const std::vector<RunResult>& runs) {
    struct Family {
        std::int64_t index;
        std::int64_t instances = 0;
    };
    struct Instance {
        std::int64_t index;
        std::int64_t occurrences = 0;
    };
    std::map<std::string_view, Family> families;
    std::map<std::string, Instance> instances;
    std::vector<RunNumbers> numbers;
    for (const auto& run : runs) {
        Family& family =
            families.try_emplace(run.generator.label, Family{std::ssize(families)}).first->second;
        const auto [entry, isNew] =
            instances.try_emplace(benchmarkName(run), Instance{family.instances});
        family.instances += isNew ? 1 : 0;
        numbers.push_back({family.index, entry->second.index, 0, entry->second.occurrences++});
    }
    // Every repetition of a name states how many there are in all.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        numbers[i].repetitions = instances.at(benchmarkName(runs[i])).occurrences;
    }
    return numbers;
}

// One entry per worker, in worker order: its processor, null where the system refused the pin;
// empty when the workers were not pinned.
void writePinnedCpus(JsonText& json, const std::vector<std::int32_t>& processors) {
    json.beginArray("pinned_cpus");
    for (const std::int32_t processor : processors) {
        // A negative number marks a refused pin. The null keeps the worker's place, so the
        // position in the array still tells which worker it was.
        if (processor >= 0) {
            json.value("", processor);
        } else {
            json.null("");
        }
    }
    json.endArray();
}

// The instruction beyond the baseline that the run's generator executes, for tools that tell the
// processor's generators from the others.
std::string_view instructionName(generators::Instruction instruction) {
    switch (instruction) {
        case generators::Instruction::hardwareRandom:
            return "hardware_random";
        case generators::Instruction::hardwareSeed:
            return "hardware_seed";
        case generators::Instruction::none:
            break;
    }
    return "none";
}

// The run's file, null for a run that has none.
void writeFile(JsonText& json, const generators::CatalogueEntry& generator) {
    if (generator.fileName.empty()) {
        json.null("file");
    } else {
        json.value("file", generator.fileName);
    }
}

// For a generator of the user's own, its library: the path as given, the generator's name that
// the library gave and the hash of the file, by which tarvix-verify knows it again.
void writeLibrary(JsonText& json, const generators::CatalogueEntry& generator) {
    if (generator.library == nullptr) {
        return;
    }
    json.value("library", generator.library->path());
    json.value("library_generator", generator.name);
    json.value("library_sha256", generator.library->sha256());
}

// Where each worker's stream began (generators/recorded_state.h), when the format asks for it
// and the run's generator recorded it; nothing otherwise.
void writeWorkerStarts(JsonText& json, const RunResult& run, const ResultFormat& format) {
    if (!format.startStates || run.workerStarts.empty()) {
        return;
    }
    json.beginArray("workers");
    for (const WorkerStart& start : run.workerStarts) {
        json.beginObject();
        if (start.fileOffset) {
            json.value("file_offset", *start.fileOffset);
        } else {
            json.null("file_offset");
        }
        json.beginArray("start_state");
        for (const std::uint64_t word : start.state) {
            // Hexadecimal text: exact whatever type a reader gives its numbers.
            json.value("", stateWordText(word));
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
}

// The same as one CSV field: the processors separated by blanks, "-" for a refused pin, "none"
// when the workers were not pinned.
std::string pinnedCpusField(const std::vector<std::int32_t>& processors) {
    // An empty list has to be told apart here, as the loop would leave the field blank.
    if (processors.empty()) {
        return "none";
    }
    std::string field;
    for (const std::int32_t processor : processors) {
        // Processors 0 and 2 with a refused pin between them give "0 - 2". Blanks instead of
        // commas keep the list within one CSV field without quotes.
        field += field.empty() ? "" : " ";
        field += processor >= 0 ? std::to_string(processor) : "-";
    }
    return field;
}

void writeBenchmarks(JsonText& json, const MeasurementRecord& record, const ResultFormat& format) {
    const auto numbers = numberRuns(record.runs);
    const std::int32_t iterations = record.settings.effective.iterations;
    const double passes = iterations > 0 ? iterations : 1;
    json.beginArray("benchmarks");
    for (std::size_t i = 0; i < record.runs.size(); ++i) {
        const RunResult& run = record.runs[i];
        const std::string name = benchmarkName(run);
        json.beginObject();
        json.value("name", name);
        json.value("family_index", numbers[i].familyIndex);
        json.value("per_family_instance_index", numbers[i].instanceIndex);
        json.value("run_name", name);
        json.value("run_type", "iteration");
        json.value("repetitions", numbers[i].repetitions);
        json.value("repetition_index", numbers[i].repetitionIndex);
        json.value("threads", run.threadCount);
        json.value("iterations", iterations);
        json.value("real_time",
                   static_cast<double>(run.wall.counts) * 1000 / run.wall.frequency / passes);
        json.value("cpu_time", run.passMicroseconds.medianUs / 1000);
        json.value("time_unit", "ms");
        json.value("bytes_per_second", run.rate * static_cast<double>(bytesPerMByte));
        json.value("label", run.generator.label);
        json.value("run", run.generator.name);
        json.value("instruction", instructionName(run.generator.instruction));
        json.value("best_ms", run.averageBestMs);
        json.value("wall_ms", run.wallMs);
        json.value("pass_us_min", run.passMicroseconds.minUs);
        json.value("pass_us_median", run.passMicroseconds.medianUs);
        json.value("pass_us_max", run.passMicroseconds.maxUs);
        json.value("invalid", run.invalid);
        json.value("exceeded", run.exceeded);
        json.value("num_cpus_allowed", static_cast<std::int64_t>(run.allowedProcessors));
        writePinnedCpus(json, run.pinnedProcessors);
        writeFile(json, run.generator);
        writeLibrary(json, run.generator);
        writeWorkerStarts(json, run, format);
        json.endObject();
    }
    json.endArray();
}

// Whether the valid UTF-8 `text` holds at `at` a character that a reader may take for a line end
// or that a terminal acts upon: a C0 control, DEL, a C1 control (U+0080 to U+009F, U+0085 among
// them) or the line and paragraph separators U+2028 and U+2029. Its length in bytes, else 0.
std::size_t controlCharacterAt(std::string_view text, std::size_t at) {
    // Reading past the end yields 0 instead of touching memory outside the text, so a sequence can
    // be tested near the end without checking lengths first. `at` itself must lie inside the text,
    // since that 0 would pass for a control character.
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    if (byte(at) < 0x20 || byte(at) == 0x7F) {
        return 1;
    }
    // In valid UTF-8 the byte after 0xC2 is at least 0x80, so the upper bound alone picks out
    // U+0080 to U+009F. U+00A0, stored as C2 A0, is left as it is.
    if (byte(at) == 0xC2 && byte(at + 1) <= 0x9F) {
        return 2;
    }
    if (byte(at) == 0xE2 && byte(at + 1) == 0x80 &&
        (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9)) {
        return 3;
    }
    return 0;
}

// A comment line of the CSV. Its text is made valid UTF-8, as the JSON's strings are, and each
// control character becomes a space: a line end or separator inside a comment would start a line
// that is no comment.
std::string commentLine(std::string_view text) {
    const std::string valid = platform::validUtf8(text);
    std::string line = "# ";
    for (std::size_t at = 0; at < valid.size();) {
        if (const std::size_t length = controlCharacterAt(valid, at)) {
            line += ' ';
            at += length;
        } else {
            line += valid[at++];
        }
    }
    return line + "\n";
}
}  // namespace

std::string jsonDocument(const MeasurementRecord& record, const ResultFormat& format) {
    JsonText json;
    json.beginObject();
    writeContext(json, record);
    writeBenchmarks(json, record, format);
    json.endObject();
    return json.text();
}

std::string csvField(std::string_view text) {
    // Quotes are added just where a comma, a quote or a line end would break the field. Inside
    // them each quote is doubled: a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string csvDocument(const MeasurementRecord& record, const ResultFormat& /*format*/) {
    std::string csv = commentLine("tarvix " + record.version);
    csv += commentLine("date: " + record.date);
    csv += commentLine("host: " + record.machine.hostName);
    csv += commentLine("model: " + record.machine.processor.modelName);
    for (const auto& warning : weakFigureWarnings(record)) {
        csv += commentLine("warning: " + warning.text);
    }
    csv += csvHeader;
    csv += '\n';
    for (const RunResult& run : record.runs) {
        const PassSpread& passes = run.passMicroseconds;
        const std::string fields[] = {std::to_string(run.threadCount),
                                      csvField(run.generator.label),
                                      std::to_string(run.averageBestMs),
                                      std::to_string(run.wallMs),
                                      fixed(run.rate, 2),
                                      fixed(passes.minUs, 3),
                                      fixed(passes.medianUs, 3),
                                      fixed(passes.maxUs, 3),
                                      std::to_string(run.invalid),
                                      std::to_string(run.exceeded),
                                      std::to_string(run.allowedProcessors),
                                      pinnedCpusField(run.pinnedProcessors)};
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            csv += fields[i];
            csv += i + 1 < std::size(fields) ? ',' : '\n';
        }
    }
    return csv;
}

}  // namespace tarvix
