/*
 * Works out each rule's value from a cycle and the running statistics, tests its condition, and
 * counts how many cycles in a row it has held so it can report when it fires and when it clears.
 * valueOf picks the value, holds tests it, and RuleSet::evaluate keeps one State per rule in
 * states_, at the same index as in rules_. A rule with no value on a cycle is skipped, so its
 * count and its active flag stay as they were.
 */
#include "alarms/rule_set.h"

#include <cmath>

#include "measure/limits.h"
#include "record/cycle.h"
#include "record/statistics.h"

namespace alarms {
namespace {

// NaN counts as missing. It would compare false both ways, which would look like the condition
// failing and would reset the count.
std::optional<double> present(bool missing, double value) {
    if (missing || std::isnan(value)) return std::nullopt;
    return value;
}

// A red band needs red exactly. A yellow band is reached by yellow or by red, so a red readout
// also sets off a yellow rule.
bool reaches(uint32_t colour, Band band) {
    if (band == Band::Red) return colour == measure::kRed;
    return colour == measure::kRed || colour == measure::kYellow;
}

}  // namespace

std::optional<double> valueOf(const Rule& rule, const record::Cycle& cycle, const record::Statistics& statistics) {
    if (!cycle.isChosen(rule.circuit)) return std::nullopt;
    const record::Load& load = cycle.load(rule.circuit);
    switch (rule.quantity) {
        case Quantity::Current:
            return present(load.currentMissing, load.current);
        case Quantity::Voltage:
            return present(load.voltageMissing, load.voltage);
        case Quantity::Power:
            // The product is taken in double. It is missing when either input is missing.
            return present(load.currentMissing || load.voltageMissing,
                           static_cast<double>(load.current) * static_cast<double>(load.voltage));
        case Quantity::EnergyWh:
            if (!statistics.has(rule.circuit)) return std::nullopt;
            return statistics.circuit(rule.circuit).energyWh;
        case Quantity::ChargeAh:
            if (!statistics.has(rule.circuit)) return std::nullopt;
            return statistics.circuit(rule.circuit).chargeAh;
    }
    return std::nullopt;
}

bool holds(const Rule& rule, double value, const record::Cycle& cycle) {
    if (rule.band != Band::None) {
        const record::Load& load = cycle.load(rule.circuit);
        // A band rule ignores `value` and looks at the colour: the current colour for Current,
        // otherwise the voltage colour. The parser only allows bands on these two quantities.
        const uint32_t colour = rule.quantity == Quantity::Current ? load.currentColour : load.voltageColour;
        return reaches(colour, rule.band);
    }
    // With both limits set, parseRules guarantees below < above, so the rule holds outside that
    // range. For example, with below 1.8 and above 4.5, a value of 5 holds and 3 does not.
    return (rule.above && value > *rule.above) || (rule.below && value < *rule.below);
}

RuleSet::RuleSet(std::vector<Rule> rules) : rules_(std::move(rules)), states_(rules_.size()) {}

void RuleSet::evaluate(const record::Cycle& cycle, const record::Statistics& statistics, std::vector<Transition>& out) {
    out.clear();
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        const Rule& rule = rules_[i];
        const std::optional<double> value = valueOf(rule, cycle, statistics);
        if (!value) continue;
        State& state = states_[i];
        if (holds(rule, *value, cycle)) {
            if (state.active) continue;
            // With forCycles 3, the rule fires on the third holding cycle in a row. While active,
            // the count is no longer incremented, so it cannot grow past forCycles.
            if (++state.held >= rule.forCycles) {
                state.active = true;
                out.push_back({i, true, *value});
            }
        } else {
            state.held = 0;
            if (state.active) {
                state.active = false;
                out.push_back({i, false, *value});
            }
        }
    }
}

}  // namespace alarms
