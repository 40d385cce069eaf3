#include "record/statistics.h"

namespace record {

void Statistics::add(const Cycle& cycle) {
    // A RESET and the next START bring a new run: its figures start afresh.
    if (havePrevious_ && cycle.run != run_) clear();
    integrate(cycle);
    for (int circuit = 1; circuit <= measure::kCircuitCount; ++circuit) {
        if (!cycle.isChosen(circuit)) continue;
        circuits_[static_cast<std::size_t>(circuit - 1)].addLoad(cycle.load(circuit));
    }
    havePrevious_ = true;
    run_ = cycle.run;
    stretch_ = cycle.stretch;
    previousChosen_ = cycle.chosen;
    previousSteady_ = cycle.steady;
    previousLoads_ = cycle.loads;
    ++cycles_;
}

// The trapezoid from the previous cycle to this one, only within one stretch:
// nothing is integrated across a PAUSE.
void Statistics::integrate(const Cycle& cycle) {
    if (!havePrevious_ || cycle.stretch != stretch_) return;
    const double seconds = std::chrono::duration<double>(cycle.steady - previousSteady_).count();
    const uint8_t both = cycle.chosen & previousChosen_;
    for (int circuit = 1; circuit <= measure::kCircuitCount; ++circuit) {
        if (((both >> (circuit - 1)) & 1U) == 0) continue;
        const auto i = static_cast<std::size_t>(circuit - 1);
        circuits_[i].addInterval(previousLoads_[i], cycle.loads[i], seconds);
    }
}

void Statistics::clear() { *this = Statistics{}; }

bool Statistics::has(int circuit) const {
    return circuit >= 1 && circuit <= measure::kCircuitCount && circuits_[static_cast<std::size_t>(circuit - 1)].seen;
}

CircuitStatistics Statistics::circuit(int circuit) const {
    if (!has(circuit)) return {};
    return circuits_[static_cast<std::size_t>(circuit - 1)].statistics();
}

}  // namespace record
