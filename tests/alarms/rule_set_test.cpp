/*
 * Checks alarms::RuleSet on its own: cycles built by hand go into a record::Statistics and then
 * into evaluate(), and the Transitions it gives are spelled as "F<cycle>"/"C<cycle>" strings. A
 * table of cases covers limits above and below, for_cycles counting, missing readings, power,
 * energy and charge over the run, and OVER. The last two tests cover band rules driven by the
 * readout colour, and a circuit left out of the cycle's chosen set.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "alarms/rule_set.h"
#include "measure/limits.h"
#include "record/cycle.h"
#include "record/statistics.h"

namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// A cycle one second after the one before, circuit 1 chosen with `current`
// (NaN: its reply failed) at 10 V.
record::Cycle ruleCycleAt(int index, double current, uint32_t colour = measure::kGreen) {
    record::Cycle c;
    c.utc = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000 + index));
    c.steady = std::chrono::steady_clock::time_point(std::chrono::seconds(index));
    c.run = 1;
    c.stretch = 1;
    c.chosen = 1;
    record::Load& load = c.loads[0];
    load.currentMissing = std::isnan(current);
    load.current = load.currentMissing ? 0.0F : static_cast<float>(current);
    load.voltage = 10;
    load.currentColour = colour;
    load.voltageColour = measure::kGreen;
    return c;
}

alarms::Rule rule(alarms::Quantity quantity, std::optional<double> above, std::optional<double> below,
                  uint32_t forCycles = 1) {
    alarms::Rule r;
    r.name = "r";
    r.circuit = 1;
    r.quantity = quantity;
    r.above = above;
    r.below = below;
    r.forCycles = forCycles;
    return r;
}

// "F3 C5": fired on cycle 3, cleared on cycle 5 (cycles counted from 0).
std::string run(const alarms::Rule& r, const std::vector<double>& currents) {
    // Statistics get each cycle before evaluate, so energy and charge rules count the interval up
    // to this cycle. `out` is never cleared here, yet each transition must appear once, so
    // evaluate leaves only the current cycle's transitions in it.
    alarms::RuleSet set({r});
    record::Statistics statistics;
    std::vector<alarms::Transition> out;
    std::string events;
    for (std::size_t i = 0; i < currents.size(); ++i) {
        const record::Cycle c = ruleCycleAt(static_cast<int>(i), currents[i]);
        statistics.add(c);
        set.evaluate(c, statistics, out);
        for (const alarms::Transition& t : out) {
            if (!events.empty()) events += ' ';
            events += (t.fired ? 'F' : 'C') + std::to_string(i);
        }
    }
    return events;
}

struct Case {
    const char* what;
    alarms::Rule rule;
    std::vector<double> currents;
    std::string events;
};

TEST(RuleSet, FiresOnceAfterForCyclesAndClearsWhenTheConditionEnds) {
    using Q = alarms::Quantity;
    // for_cycles 3: the 1 on cycle 2 resets the count, and cycles 3 to 5 fire on 5. When missing
    // cycles are skipped, the 5s on cycles 0, 2 and 4 count to three. Power 4.6 A * 10 V = 46 W >
    // 45. Energy over four intervals is 80/3600 Wh, past the 60/3600 + 1e-9 limit only at cycle 4.
    // Charge reaches 2/3600 Ah at cycle 2, above 1.5/3600.
    const Case cases[] = {
        {"above, one cycle", rule(Q::Current, 4.5, {}), {1, 5, 6, 5, 1, 5}, "F1 C4 F5"},
        {"on the limit is not above", rule(Q::Current, 4.5, {}), {4.5, 4.5}, ""},
        {"below", rule(Q::Current, {}, 1), {2, 0.5, 2}, "F1 C2"},
        {"both: outside the range", rule(Q::Current, 3, 1), {2, 4, 2, 0, 0, 2}, "F1 C2 F3 C5"},
        {"for_cycles 3", rule(Q::Current, 4.5, {}, 3), {5, 5, 1, 5, 5, 5, 5, 1}, "F5 C7"},
        {"missing neither counts nor resets", rule(Q::Current, 4.5, {}, 3), {5, kMissing, 5, kMissing, 5, 1}, "F4 C5"},
        {"missing does not clear", rule(Q::Current, 4.5, {}), {5, kMissing, kMissing, 1}, "F0 C3"},
        {"power is I*V", rule(Q::Power, 45, {}), {4, 4.6, 4.4}, "F1 C2"},
        {"power is missing with its current", rule(Q::Power, 45, {}), {kMissing, 5}, "F1"},
        {"OVER is above any limit", rule(Q::Current, 4.5, {}), {std::numeric_limits<double>::infinity(), 1}, "F0 C1"},
        // 2 A * 10 V for 1 s between cycles: 20/3600 Wh per interval.
        {"energy over the run", rule(Q::EnergyWh, 3 * 20.0 / 3600 + 1e-9, {}), {2, 2, 2, 2, 2}, "F4"},
        {"charge over the run", rule(Q::ChargeAh, 1.5 / 3600, {}), {1, 1, 1, 1}, "F2"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.rule, c.currents), c.events) << c.what;
}

// Neither rule has above or below, so only the colour drives them. The yellow rule (index 0) stays
// fired through red and clears only on green. The red rule fires on red and clears when the colour
// falls back to yellow.
TEST(RuleSet, ABandRuleFollowsTheReadoutsColour) {
    alarms::Rule yellow = rule(alarms::Quantity::Current, {}, {});
    yellow.band = alarms::Band::Yellow;
    alarms::Rule red = yellow;
    red.name = "red";
    red.band = alarms::Band::Red;
    alarms::RuleSet set({yellow, red});
    record::Statistics statistics;
    std::vector<alarms::Transition> out;
    const uint32_t colours[] = {measure::kGreen, measure::kYellow, measure::kRed, measure::kYellow, measure::kGreen};
    std::string events;
    for (int i = 0; i < 5; ++i) {
        set.evaluate(ruleCycleAt(i, 1, colours[i]), statistics, out);
        for (const alarms::Transition& t : out)
            events += (t.fired ? "F" : "C") + std::to_string(t.rule) + "@" + std::to_string(i) + " ";
    }
    EXPECT_EQ(events, "F0@1 F1@2 C1@3 C0@4 ");
}

// The rule watches circuit 2, but only circuit 1 is chosen, so circuit 2 counts as missing and
// nothing fires, despite 9 A on the first load.
TEST(RuleSet, ACircuitNotChosenIsMissing) {
    alarms::Rule r = rule(alarms::Quantity::Current, 4.5, {});
    r.circuit = 2;
    alarms::RuleSet set({r});
    record::Statistics statistics;
    std::vector<alarms::Transition> out;
    set.evaluate(ruleCycleAt(0, 9), statistics, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
