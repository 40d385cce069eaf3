// Evaluating the alarm rules of one cycle: 50 rules of every quantity and
// condition, on cycles whose currents wander across the limits so that
// counts grow, alarms fire and clear.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "alarms/rule_set.h"
#include "measure/limits.h"
#include "record/cycle.h"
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

}  // namespace

BENCHMARK_MAIN();
