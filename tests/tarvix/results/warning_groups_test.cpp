// The warnings of --details grouped by kind: each kind once, with its runs and their figures and
// a remedy that follows from the figures.
#include "tarvix/results/warning_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tarvix::MeasurementRecord;
using tarvix::RunResult;

// Only the members that the grouped lines draw on are set. With 8 allowed processors by default,
// runs of one or two threads raise no warning about sharing.
RunResult runOf(std::string_view label, std::int32_t threads, tarvix::PassSpread passes,
                std::uint32_t allowedProcessors = 8) {
    RunResult run;
    run.generator.label = label;
    run.threadCount = threads;
    run.passMicroseconds = passes;
    run.allowedProcessors = allowedProcessors;
    return run;
}

// The governor is set so that the machine itself raises no warning. The buffer size is the base
// from which a larger one is suggested, and the first load average is the one that a remedy
// quotes, as 7.50. The load alone is no cause for a warning, as the next test shows.
MeasurementRecord recordOf(std::vector<RunResult> runs) {
    MeasurementRecord record;
    record.machine.frequencyGovernor = "performance";
    record.machine.loadAverage = {7.5, 3, 1};
    record.settings.asGiven.bufferMbyte = 16;
    record.runs = std::move(runs);
    return record;
}

// The longest pass is about 7% above the shortest, which is 30 ms, so neither limit is reached.
TEST(WarningGroups, AQuietRecordHasNone) {
    EXPECT_TRUE(tarvix::warningLines(recordOf({runOf("MCG", 1, {30000, 31000, 32000})})).empty());
}

// Three runs with short passes are one line that names each with its shortest pass; the buffer
// it suggests lifts the shortest of them, 1 ms at 16 MByte, beyond 20 ms: 320 MByte, as a power
// of two 512. Two of them also spread; one of those is short as well, which the remedy says.
TEST(WarningGroups, EachKindIsOneLineWithItsRunsAndARemedyFromTheirFigures) {
    const auto lines = tarvix::warningLines(
        recordOf({runOf("MCG", 1, {1000, 1000, 1100}), runOf("PCG64", 1, {5000, 5000, 9000}),
                  runOf("MCG", 2, {10000, 10000, 10000}), runOf("MT", 1, {30000, 30000, 60000})}));
    // Within a line the runs keep the order of the record and are not sorted by figure. PCG64
    // stands in both lines, since 9000 against 5000 us is 80% more; MCG with one thread stands
    // only in the first, as its 1100 against 1000 us is just 10%.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "Warnung: Der kürzeste Durchgang dauerte weniger als 20 ms, ganze "
                  "Millisekunden sind grobe Stufen, bei 3 Läufen: MCG/threads:1 (1.000 ms), "
                  "PCG64/threads:1 (5.000 ms), MCG/threads:2 (10.000 ms). Abhilfe: größere "
                  "Puffer, etwa -n 512.",
                  "Warnung: Der längste Durchgang dauerte über 20% länger als der kürzeste, der "
                  "Lauf wurde gestört, bei 2 Läufen: PCG64/threads:1 (+80%), MT/threads:1 "
                  "(+100%). Abhilfe: auf einem ruhigen Rechner wiederholen (Last bei Beginn "
                  "7.50); bei Durchgängen unter 20 ms zudem größere Puffer (-n), da der erste "
                  "Durchgang die Seiten seines Puffers erst anlegt.",
              }));
}

TEST(WarningGroups, RemediesNameOnlyWhatTheFiguresSupport) {
    // The description is printed when a case fails; only the first line of the record's warnings
    // is compared.
    struct Case {
        const char* what;
        MeasurementRecord record;
        std::string line;
    };
    // A record without runs still gets the warnings about its machine: the governor's comes first
    // and the hypervisor's last, which is checked after the loop.
    MeasurementRecord machine = recordOf({});
    machine.machine.frequencyGovernor = "powersave";
    machine.machine.processor.hypervisorPresent = true;
    MeasurementRecord unloaded = recordOf({runOf("MT", 1, {30000, 30000, 60000})});
    // With no load average the remedy leaves out the bracket instead of showing a zero. The hint
    // at larger buffers is missing too, because the shortest pass here took 30 ms.
    unloaded.machine.loadAverage.clear();
    // A shortest pass of 0 us gives no factor by which to enlarge the buffer, so -n is named
    // without a number. For the shared processors the limit comes from the tightest run: 2 and 4
    // allowed give at most 2 threads.
    const std::vector<Case> cases{
        {"a pass too short to measure gives no size", recordOf({runOf("MCG", 1, {0, 0, 10})}),
         "Warnung: Der kürzeste Durchgang dauerte weniger als 20 ms, ganze Millisekunden sind "
         "grobe Stufen, bei 1 Lauf: MCG/threads:1 (0.000 ms). Abhilfe: größere Puffer (-n)."},
        {"without a load average none is named", unloaded,
         "Warnung: Der längste Durchgang dauerte über 20% länger als der kürzeste, der Lauf "
         "wurde gestört, bei 1 Lauf: MT/threads:1 (+100%). Abhilfe: auf einem ruhigen Rechner "
         "wiederholen."},
        {"the fewest allowed processors of the runs",
         recordOf(
             {runOf("MT", 3, {30000, 30000, 30000}, 2), runOf("MT", 8, {30000, 30000, 30000}, 4)}),
         "Warnung: Mehr Threads als erlaubte Prozessoren, die Threads teilen sich Prozessoren "
         "und wechseln einander ab, bei 2 Läufen: MT/threads:3 (3 auf 2), MT/threads:8 (8 auf "
         "4). Abhilfe: höchstens 2 Threads (-t), oder dem Aufruf mehr Prozessoren erlauben "
         "(taskset)."},
        {"the machine's governor", machine,
         "Warnung: Der Frequenzregler ist \"powersave\", nicht \"performance\": der Takt kann "
         "sich während der Läufe ändern. Abhilfe: den Regler \"performance\" wählen (cpupower "
         "frequency-set -g performance)."},
    };
    for (const Case& c : cases) {
        const auto lines = tarvix::warningLines(c.record);
        // Stops the test before front() is called on an empty vector, which would be undefined;
        // the cases after it are then not run.
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ(lines.front(), c.line) << c.what;
    }
    EXPECT_EQ(tarvix::warningLines(machine).back(),
              "Warnung: Ein Hypervisor ist vorhanden: andere Gäste können den Läufen Rechenzeit "
              "nehmen. Abhilfe: ohne Hypervisor messen, sonst die Zahlen als ungefähr lesen.");
}

}  // namespace
