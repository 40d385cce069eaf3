#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "alarms/rule.h"

namespace record {
struct Cycle;
class Statistics;
}  // namespace record

namespace alarms {

// An alarm fired (its condition had held for its for_cycles) or cleared (its
// condition no longer held), on one cycle, with the value that decided it.
struct Transition {
    std::size_t rule = 0;  // index in the rule set
    bool fired = false;
    double value = 0;
};

// The value of `rule`'s quantity in a cycle: none when it is missing (the
// circuit not chosen, an input's reply failed, nothing integrated yet, NaN).
std::optional<double> valueOf(const Rule& rule, const record::Cycle& cycle, const record::Statistics& statistics);
// Whether the rule's condition holds for `value` (band rules look at the
// readout's colour in `cycle`).
bool holds(const Rule& rule, double value, const record::Cycle& cycle);

// The rules of a file and, for each, how many cycles in a row its condition
// has held and whether it has fired. A missing value neither counts nor
// resets. Allocates nothing per cycle once `out` has grown.
class RuleSet {
public:
    RuleSet() = default;
    explicit RuleSet(std::vector<Rule> rules);

    // Evaluates every rule on `cycle`; `statistics` must already hold it.
    // `out` is cleared, then gets the cycle's transitions in rule order.
    void evaluate(const record::Cycle& cycle, const record::Statistics& statistics, std::vector<Transition>& out);

    const std::vector<Rule>& rules() const { return rules_; }
    bool active(std::size_t rule) const { return states_[rule].active; }
    bool empty() const { return rules_.empty(); }

private:
    struct State {
        uint32_t held = 0;
        bool active = false;
    };
    std::vector<Rule> rules_;
    std::vector<State> states_;
};

}  // namespace alarms
