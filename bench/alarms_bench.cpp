// Evaluating the alarm rules of one cycle: 50 rules of every quantity and
// condition, on cycles whose currents wander across the limits so that
// counts grow, alarms fire and clear.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "acquire/acquisition.h"
#include "alarms/monitor.h"
#include "alarms/rule_set.h"
#include "link/sim/simulated_driver.h"
#include "measure/limits.h"
#include "record/cycle.h"
#include "record/session.h"
#include "record/statistics.h"

namespace {

std::vector<alarms::Rule> fiftyRules() {
    std::vector<alarms::Rule> rules;
    const alarms::Quantity quantities[] = {alarms::Quantity::Current, alarms::Quantity::Voltage,
                                           alarms::Quantity::Power, alarms::Quantity::EnergyWh,
                                           alarms::Quantity::ChargeAh};
    for (int i = 0; i < 50; ++i) {
        alarms::Rule r;
        r.name = "rule " + std::to_string(i);
        r.circuit = 1 + i % 6;
        r.quantity = quantities[i % 5];
        r.forCycles = 1 + static_cast<uint32_t>(i % 4);
        if (i % 7 == 0 && r.quantity == alarms::Quantity::Current) {
            r.band = alarms::Band::Yellow;
        } else if (i % 3 == 0) {
            r.above = 2.0 + i * 0.01;
            r.below = -1.0;
        } else {
            r.above = 1.0 + i * 0.02;
        }
        rules.push_back(r);
    }
    return rules;
}

record::Cycle cycleAt(int index) {
    record::Cycle c;
    c.utc = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'800'000'000'000LL + 1300LL * index));
    c.steady = std::chrono::steady_clock::time_point(std::chrono::milliseconds(1300LL * index));
    c.run = 1;
    c.stretch = 1;
    c.chosen = 0x3F;
    for (std::size_t n = 0; n < c.loads.size(); ++n) {
        record::Load& load = c.loads[n];
        load.current = static_cast<float>(2.0 + 2.5 * std::sin(0.1 * index + static_cast<double>(n)));
        load.voltage = static_cast<float>(12.0 + std::cos(0.07 * index));
        load.currentColour = load.current > 4 ? measure::kYellow : measure::kGreen;
        load.voltageColour = measure::kGreen;
        load.currentMissing = index % 97 == static_cast<int>(n);
    }
    return c;
}

void BM_FiftyRulesPerCycle(benchmark::State& state) {
    alarms::RuleSet rules(fiftyRules());
    std::vector<record::Cycle> cycles;
    for (int i = 0; i < 1000; ++i) cycles.push_back(cycleAt(i));
    record::Statistics statistics;
    statistics.add(cycles[0]);
    std::vector<alarms::Transition> out;
    std::size_t i = 0;
    std::size_t transitions = 0;
    for (auto _ : state) {
        rules.evaluate(cycles[i], statistics, out);
        transitions += out.size();
        i = (i + 1) % cycles.size();
    }
    benchmark::DoNotOptimize(transitions);
    state.counters["transitions_per_cycle"] =
        benchmark::Counter(static_cast<double>(transitions) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FiftyRulesPerCycle)->Unit(benchmark::kMicrosecond);

// The collect path's share of the cycle that fires an alarm with the capture
// action: the session taking the cycle (history, statistics, the row when
// recording), the rules, the event and the 120 cycles of the capture (119
// from history and the event's) copied and handed to the pool thread that
// writes them. The rule fires and clears by turns; the clearing cycle is not
// timed.
//
// Argument 1: recording (1) or not (0). Argument 2: how the "# alarm" line
// reaches the recording: 1 with the row in one write (the monitor watching
// the session, as the program runs it), 0 in a write of its own after the
// row's (the monitor called after the session's add(), as before it watched
// the session), so that both are measured in one run. Argument 3: with the
// capture action (1) or the event alone (0).
void BM_CycleThatStartsACapture(benchmark::State& state) {
    boardlink::ControllerLink link(
        std::make_shared<boardlink::sim::SimulatedDriver>(std::make_shared<boardlink::sim::SimulatedBoard>()));
    acquire::Acquisition acquisition(link);
    record::Session session(1024);
    const std::string folder = "/tmp/cs-alarms-bench";
    std::filesystem::create_directories(folder);
    // Without a recording, captures are written to the working folder.
    const std::filesystem::path wasIn = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    std::string error;
    if (state.range(0) != 0)
        session.startRecording(folder + "/run.csv", {"simulated"}, record::ExistingFile::Replace, error);
    alarms::MonitorSettings settings;
    settings.preCycles = 119;
    settings.postCycles = 0;
    alarms::Monitor monitor(acquisition, session, settings);
    const bool together = state.range(1) != 0;
    if (!together) monitor.detach();
    alarms::Rule rule;
    rule.name = "high";
    rule.circuit = 1;
    rule.quantity = alarms::Quantity::Current;
    rule.above = 0;
    rule.actions = state.range(2) != 0 ? alarms::kEvent | alarms::kCapture : alarms::kEvent;
    monitor.arm({rule});
    const auto take = [&](const record::Cycle& cycle) {
        session.add(cycle);
        if (!together) monitor.onCycle(cycle);
    };
    int i = 0;
    for (; i < 200; ++i) take(cycleAt(i));
    // Between timed cycles, as between the board's: the capture goes to its
    // writer once the collect step is over, and is written (its note comes
    // back) before the next cycle.
    const auto events = [&] { return monitor.events().size() + monitor.eventsDropped(); };
    QCoreApplication::processEvents();
    bool capturePending = false;
    for (auto _ : state) {
        state.PauseTiming();
        const uint64_t before = events();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (capturePending && events() == before && std::chrono::steady_clock::now() < giveUp)
            QCoreApplication::processEvents();
        capturePending = state.range(2) != 0;
        record::Cycle low = cycleAt(i++);
        low.loads[0].current = -1;  // clears
        take(low);
        record::Cycle high = cycleAt(i++);
        high.loads[0].current = 3;  // fires
        state.ResumeTiming();
        take(high);  // fires: the capture is handed to the pool
    }
    monitor.windDown();
    state.counters["rows"] = static_cast<double>(session.rowsWritten());
    std::filesystem::current_path(wasIn);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CycleThatStartsACapture)
    ->ArgNames({"recording", "together", "capture"})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Args({1, 1, 1})
    ->Args({1, 0, 1})
    ->Args({0, 1, 1})
    ->Args({1, 1, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0});

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
