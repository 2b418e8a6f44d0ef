// How far the generators scale with workers: each loop as 1 to 8 threads, each pinned to its own
// processor among those the process may use, each on a fresh buffer of 32 MByte, 4 passes, timed
// from the start of the first worker to the end of the last, as a run of tarvix is. The loops are
// the plain recurrences, memset, std::mt19937 and an AVX2 block MT19937 (the references for what
// this machine allows) and tarvix's generators through the worker's own routine, in fill and in
// draw-only mode; fresh buffers in 4 KiB pages and in transparent huge pages. After the figures it
// prints, per loop, the aggregate rate of N workers over that of one, and tarvix's rates over the
// plain loops'.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "generators/dummy_byte_generator.h"
#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "generators/pcg64.h"
#include "platform/memory.h"
#include "reference_loops.h"
#include "tarvix/common/byte_counts.h"
#include "worker_passes.h"

namespace {

constexpr std::int64_t bufferBytes = 32 * tarvix::bytesPerMByte;
constexpr int passes = 4;
constexpr int maxWorkers = 8;

enum class Pages { small, huge };

// A fresh buffer as a worker gets it, untouched: advised for huge pages through the platform
// layer, or kept in 4 KiB pages even where the kernel would use huge pages unasked.
class FreshBuffer {
  public:
    explicit FreshBuffer(Pages pages) : pages_(pages) {
        if (pages == Pages::huge) {
            memory_ = platform::allocateLargeBuffer(bufferBytes);
        } else {
            memory_ = mmap(nullptr, bufferBytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory_ == MAP_FAILED) {
                memory_ = nullptr;
            } else {
                madvise(memory_, bufferBytes, MADV_NOHUGEPAGE);
            }
        }
    }
    ~FreshBuffer() {
        if (pages_ == Pages::huge) {
            platform::releaseLargeBuffer(memory_, bufferBytes);
        } else if (memory_ != nullptr) {
            munmap(memory_, bufferBytes);
        }
    }
    FreshBuffer(const FreshBuffer&) = delete;
    FreshBuffer& operator=(const FreshBuffer&) = delete;

    template <typename T>
    T* as() const {
        return static_cast<T*>(memory_);
    }

  private:
    Pages pages_;
    void* memory_ = nullptr;
};

// What one worker does once it runs: builds its loop or generator, then makes its passes.
using WorkerBody = std::function<void(const FreshBuffer&)>;

template <typename T>
constexpr std::int64_t elementsOf() {
    return bufferBytes / static_cast<std::int64_t>(sizeof(T));
}

template <typename G, typename Loop>
void plainLoop(const FreshBuffer& buffer) {
    using T = typename G::ValueType;
    const G seeded;
    Loop loop = Loop::continuing(seeded);
    for (int pass = 0; pass < passes; ++pass) {
        loop.fill(buffer.as<T>(), elementsOf<T>());
        benchmark::ClobberMemory();
    }
}

void standardMersenneTwister(const FreshBuffer& buffer) {
    std::mt19937 engine(generators::getSeed<std::uint32_t>());
    auto* values = buffer.as<std::uint32_t>();
    for (int pass = 0; pass < passes; ++pass) {
        for (std::int64_t i = 0; i < elementsOf<std::uint32_t>(); ++i) {
            values[i] = static_cast<std::uint32_t>(engine());
        }
        benchmark::ClobberMemory();
    }
}

// tarvix's worker routine itself, its passes over the fresh buffer or draw-only.
template <typename G>
void tarvixFill(const FreshBuffer& buffer) {
    reference::bestWorkerPass<G>(buffer.as<typename G::ValueType>(), bufferBytes, true, passes);
}

template <typename G>
void tarvixDraw(const FreshBuffer& buffer) {
    reference::bestWorkerPass<G>(buffer.as<typename G::ValueType>(), bufferBytes, false, passes);
}

std::vector<int> allowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> processors;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set)) {
                processors.push_back(cpu);
            }
        }
    }
    return processors;
}

void pinTo(int processor) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// One benchmark iteration is one run: the buffers are mapped first, untouched; the clock then runs
// from starting the workers until the last has ended.
void workers(benchmark::State& state, WorkerBody body, Pages pages, int workerCount) {
    const std::vector<int> processors = allowedProcessors();
    if (static_cast<int>(processors.size()) < workerCount) {
        state.SkipWithError("fewer allowed processors than workers");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<FreshBuffer>> buffers;
        for (int i = 0; i < workerCount; ++i) {
            buffers.push_back(std::make_unique<FreshBuffer>(pages));
            if (buffers.back()->as<char>() == nullptr) {
                state.SkipWithError("no memory for the buffers");
                return;
            }
        }
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int i = 0; i < workerCount; ++i) {
            threads.emplace_back([&, i] {
                pinTo(processors[static_cast<std::size_t>(i)]);
                body(*buffers[static_cast<std::size_t>(i)]);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        seconds += elapsed.count();
    }
    const double megabytes = static_cast<double>(state.iterations()) * workerCount * passes *
                             static_cast<double>(bufferBytes) /
                             static_cast<double>(tarvix::bytesPerMByte);
    state.counters["MByte/s"] = megabytes / seconds;
}

const char* pagesName(Pages pages) {
    return pages == Pages::huge ? "huge pages" : "4 KiB pages";
}

// The console report, then the scaling and the ratios from the MByte/s counters (medians when
// there are repetitions).
class ScalingReporter : public benchmark::ConsoleReporter {
  public:
    ScalingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto counter = run.counters.find("MByte/s");
            if (run.error_occurred || counter == run.counters.end()) {
                continue;
            }
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[name] = counter->second.value;
            } else if (run.run_type == Run::RT_Iteration) {
                singles_[name] = counter->second.value;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto& rates = medians_.empty() ? singles_ : medians_;
        std::printf("\nAggregate MByte/s (%s) and N workers over one:\n",
                    medians_.empty() ? "single runs" : "medians");
        std::map<std::string, std::map<int, double>> byLoop;
        for (const auto& [name, rate] : rates) {
            const auto slash = name.rfind('/');
            byLoop[name.substr(0, slash)][std::stoi(name.substr(slash + 1))] = rate;
        }
        for (const auto& [loop, byWorkers] : byLoop) {
            std::printf("  %-42s", loop.c_str());
            const auto one = byWorkers.find(1);
            for (const auto& [count, rate] : byWorkers) {
                std::printf(" %d: %7.0f", count, rate);
                if (one != byWorkers.end() && count > 1) {
                    std::printf(" (%.2f)", rate / one->second);
                }
            }
            std::printf("\n");
        }
        std::printf("\ntarvix over its reference, same workers and pages:\n");
        for (const Pages pages : {Pages::small, Pages::huge}) {
            for (const auto& [product, reference] :
                 {std::pair{"Dummy Byte tarvix fill", "memset"},
                  std::pair{"Marsaglia tarvix fill", "Marsaglia plain loop"},
                  std::pair{"MCG tarvix fill", "MCG plain loop"},
                  std::pair{"Mersenne-Twister tarvix fill", "Mersenne-Twister AVX2 reference"},
                  std::pair{"Mersenne-Twister tarvix fill", "std::mt19937"},
                  std::pair{"PCG64 tarvix fill", "PCG64 plain loop"}}) {
                const std::string suffix = std::string("/") + pagesName(pages) + "/";
                for (int count = 1; count <= maxWorkers; count *= 8) {
                    const auto top = rates.find(product + suffix + std::to_string(count));
                    const auto bottom = rates.find(reference + suffix + std::to_string(count));
                    if (top != rates.end() && bottom != rates.end()) {
                        std::printf("  %-30s / %-32s %-12s %d: %.3f\n", product, reference,
                                    pagesName(pages), count, top->second / bottom->second);
                    }
                }
            }
        }
    }

  private:
    std::map<std::string, double> medians_;
    std::map<std::string, double> singles_;
};

void registerBenchmarks() {
    using generators::DummyByteGenerator;
    using generators::MersenneTwister;
    using generators::MultiplyWithCarry;
    using generators::Pcg64;
    using Congruential = generators::MultiplicativeCongruential<1>;

    std::vector<std::pair<std::string, WorkerBody>> fills{
        {"memset", plainLoop<DummyByteGenerator, reference::MemsetLoop>},
        {"Marsaglia plain loop", plainLoop<MultiplyWithCarry, reference::MultiplyWithCarryLoop>},
        {"MCG plain loop", plainLoop<Congruential, reference::CongruentialLoop>},
        {"std::mt19937", standardMersenneTwister},
        {"PCG64 plain loop", plainLoop<Pcg64, reference::Pcg64Loop>},
        {"Dummy Byte tarvix fill", tarvixFill<DummyByteGenerator>},
        {"Marsaglia tarvix fill", tarvixFill<MultiplyWithCarry>},
        {"MCG tarvix fill", tarvixFill<Congruential>},
        {"Mersenne-Twister tarvix fill", tarvixFill<MersenneTwister>},
        {"PCG64 tarvix fill", tarvixFill<Pcg64>}};
    if (reference::Avx2BlockTwisterLoop::hasAvx2()) {
        fills.emplace_back("Mersenne-Twister AVX2 reference",
                           plainLoop<MersenneTwister, reference::Avx2BlockTwisterLoop>);
    }
    const std::vector<std::pair<std::string, WorkerBody>> draws{
        {"Marsaglia tarvix draw-only", tarvixDraw<MultiplyWithCarry>},
        {"MCG tarvix draw-only", tarvixDraw<Congruential>},
        {"Mersenne-Twister tarvix draw-only", tarvixDraw<MersenneTwister>}};

    const auto add = [](const std::string& name, const WorkerBody& body, Pages pages, int count) {
        benchmark::RegisterBenchmark(
            (name + "/" + pagesName(pages) + "/" + std::to_string(count)).c_str(),
            [=](benchmark::State& state) { workers(state, body, pages, count); })
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    };
    for (int count = 1; count <= maxWorkers; ++count) {
        for (const Pages pages : {Pages::small, Pages::huge}) {
            for (const auto& [name, body] : fills) {
                add(name, body, pages, count);
            }
        }
        // Draw-only passes touch no buffer, so the pages do not matter.
        for (const auto& [name, body] : draws) {
            add(name, body, Pages::huge, count);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    registerBenchmarks();
    ScalingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
