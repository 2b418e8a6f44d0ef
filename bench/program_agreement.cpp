// Whether the benchmarks' figure of a run is the program's: for every run, the best fill pass of
// the worker's own routine in this process (worker_passes.h, as the benchmarks time it) beside
// the best pass that `tarvix --csv` reports for the same size, each on a fresh buffer after the
// program's fair start (tarvix/bench/memory_reserve.h), in
// interleaved rounds on the processors this process may use (pin it: the program's worker then
// runs on the same processor). It prints the medians of both and their ratio per run and fails
// (exit code 1) when a ratio lies beyond the tolerance: a benchmark whose figure the program does
// not reach times other code than the program runs.
//
//     program_agreement [--program=PATH] [--mbyte=64] [--passes=10] [--rounds=5]
//                       [--tolerance=0.05] [--runs=mwc,mt,...] [--hardware]
//
// Without --runs every software run of the catalogue; --hardware adds the instruction runs that
// this processor reports, measured with --skip-vendor-check.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "generators/catalogue.h"
#include "generators/hardware_rng_support.h"
#include "generators/hardware_seed_support.h"
#include "platform/memory.h"
#include "tarvix/common/byte_counts.h"
#include "worker_passes.h"

extern char** environ;

namespace {

struct Options {
    std::string program = TARVIX_PROGRAM;
    std::int64_t mbyte = 64;
    std::int32_t passes = 10;
    std::int32_t rounds = 5;
    double tolerance = 0.05;
    std::vector<std::string> runs;
    bool hardware = false;
};

std::optional<std::string_view> valueOf(std::string_view argument, std::string_view option) {
    if (argument.substr(0, option.size()) == option) {
        return argument.substr(option.size());
    }
    return std::nullopt;
}

std::vector<std::string> namesIn(std::string_view list) {
    std::vector<std::string> names;
    std::stringstream stream{std::string(list)};
    for (std::string name; std::getline(stream, name, ',');) {
        names.push_back(name);
    }
    return names;
}

std::optional<Options> readOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (const auto value = valueOf(argument, "--program=")) {
            options.program = *value;
        } else if (const auto mbyte = valueOf(argument, "--mbyte=")) {
            options.mbyte = std::atoll(std::string(*mbyte).c_str());
        } else if (const auto passes = valueOf(argument, "--passes=")) {
            options.passes = std::atoi(std::string(*passes).c_str());
        } else if (const auto rounds = valueOf(argument, "--rounds=")) {
            options.rounds = std::atoi(std::string(*rounds).c_str());
        } else if (const auto tolerance = valueOf(argument, "--tolerance=")) {
            options.tolerance = std::atof(std::string(*tolerance).c_str());
        } else if (const auto runs = valueOf(argument, "--runs=")) {
            options.runs = namesIn(*runs);
        } else if (argument == "--hardware") {
            options.hardware = true;
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return std::nullopt;
        }
    }
    if (options.mbyte < 1 || options.passes < 1 || options.rounds < 1) {
        std::fprintf(stderr, "--mbyte, --passes and --rounds take positive numbers\n");
        return std::nullopt;
    }
    return options;
}

// The best pass, in microseconds, of G's worker over a fresh buffer of `bytes`, as a run's worker
// gets it.
template <typename G>
double workerBestPassUs(std::int64_t bytes, std::int32_t passes) {
    using T = typename G::ValueType;
    void* buffer = reference::bufferAsARunsWorkerGetsIt(bytes);
    if (buffer == nullptr) {
        std::fprintf(stderr, "no memory for a buffer of %lld bytes\n",
                     static_cast<long long>(bytes));
        std::exit(1);
    }
    const tarvix::Interval best =
        reference::bestWorkerPass<G>(static_cast<T*>(buffer), bytes, true, passes);
    platform::releaseLargeBuffer(buffer, static_cast<std::size_t>(bytes));
    return best.seconds() * 1e6;
}

struct Run {
    generators::CatalogueEntry entry;
    double (*workerBestPassUs)(std::int64_t bytes, std::int32_t passes) = nullptr;
};

constexpr auto catalogueRuns = generators::describeCatalogue([](const auto& listed) {
    using G = typename std::decay_t<decltype(listed)>::Generator;
    Run run{listed.entry};
    if constexpr (generators::BuiltIn<G>) {
        run.workerBestPassUs = &workerBestPassUs<G>;
    }
    return run;
});

bool reported(generators::Instruction instruction) {
    switch (instruction) {
        case generators::Instruction::none:
            return true;
        case generators::Instruction::hardwareRandom:
            return generators::hardwareRngReported();
        case generators::Instruction::hardwareSeed:
            return generators::hardwareSeedReported();
    }
    return false;
}

std::vector<Run> chosenRuns(const Options& options) {
    std::vector<Run> runs;
    for (const Run& run : catalogueRuns) {
        const bool named = std::find(options.runs.begin(), options.runs.end(), run.entry.name) !=
                           options.runs.end();
        const bool byDefault =
            options.runs.empty() &&
            (run.entry.instruction == generators::Instruction::none || options.hardware);
        if (run.workerBestPassUs != nullptr && (named || byDefault) &&
            reported(run.entry.instruction)) {
            runs.push_back(run);
        }
    }
    return runs;
}

// Runs the program with `arguments`, its standard output and error to /dev/null; its exit code.
int runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The pass_us_min field of the CSV line of the run labelled `label`.
std::optional<double> shortestPassUs(const std::filesystem::path& csv, std::string_view label) {
    std::ifstream file(csv);
    for (std::string line; std::getline(file, line);) {
        std::vector<std::string> fields = namesIn(line);
        if (fields.size() > 5 && fields[0] == "1" && fields[1] == label) {
            return std::atof(fields[5].c_str());
        }
    }
    return std::nullopt;
}

// The best pass that the program reports for `run`, in microseconds.
std::optional<double> programBestPassUs(const Options& options, const Run& run,
                                        const std::filesystem::path& csv) {
    std::filesystem::remove(csv);
    std::vector<std::string> arguments = {"--generators", std::string(run.entry.name),
                                          "-n",           std::to_string(options.mbyte),
                                          "-i",           std::to_string(options.passes),
                                          "-t",           "1",
                                          "--no-write",   "--csv",
                                          csv.string()};
    if (run.entry.instruction != generators::Instruction::none) {
        arguments.push_back("--skip-vendor-check");
    }
    if (runProgram(options.program, arguments) != 0) {
        return std::nullopt;
    }
    return shortestPassUs(csv, run.entry.label);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = readOptions(argc, argv);
    if (!options) {
        return 2;
    }
    const std::vector<Run> runs = chosenRuns(*options);
    const std::filesystem::path csv = std::filesystem::temp_directory_path() /
                                      ("program_agreement_" + std::to_string(getpid()) + ".csv");
    const std::int64_t bytes = options->mbyte * tarvix::bytesPerMByte;
    std::vector<std::vector<double>> program(runs.size());
    std::vector<std::vector<double>> worker(runs.size());
    for (std::int32_t round = 0; round < options->rounds; ++round) {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // Which of the two goes first alternates, so that neither always follows the other.
            const auto measureProgram = [&] {
                const auto us = programBestPassUs(*options, runs[i], csv);
                if (!us) {
                    std::fprintf(stderr, "%s did not report the run %s\n", options->program.c_str(),
                                 std::string(runs[i].entry.name).c_str());
                    std::exit(1);
                }
                program[i].push_back(*us);
            };
            const auto measureWorker = [&] {
                worker[i].push_back(runs[i].workerBestPassUs(bytes, options->passes));
            };
            if (round % 2 == 0) {
                measureProgram();
                measureWorker();
            } else {
                measureWorker();
                measureProgram();
            }
        }
    }
    std::filesystem::remove(csv);

    std::printf("%lld MByte, best of %d passes, medians of %d rounds:\n",
                static_cast<long long>(options->mbyte), options->passes, options->rounds);
    std::printf("  %-18s %16s %16s %8s\n", "run", "tarvix (us)", "worker (us)", "ratio");
    bool agree = true;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const double ratio = median(worker[i]) / median(program[i]);
        const bool within = ratio >= 1 - options->tolerance && ratio <= 1 + options->tolerance;
        agree = agree && within;
        std::printf("  %-18s %16.1f %16.1f %8.3f%s\n", std::string(runs[i].entry.label).c_str(),
                    median(program[i]), median(worker[i]), ratio, within ? "" : "  DIVERGES");
    }
    if (!agree) {
        std::printf(
            "The benchmarks' figure of a run diverges from the program's by more than %.0f%%.\n",
            options->tolerance * 100);
        return 1;
    }
    return 0;
}
