#include "record/statistics.h"

#include <cmath>

namespace record {

namespace {

constexpr double kSecondsPerHour = 3600.0;

double trapezoid(double before, double after, double seconds) {
    return (before + after) / 2.0 * seconds / kSecondsPerHour;
}

}  // namespace

void Statistics::Running::add(double value, bool missing) {
    if (missing) {
        ++missed;
        return;
    }
    if (!std::isfinite(value)) {
        ++nonFinite;
        return;
    }
    ++n;
    if (n == 1) {
        min = max = mean = value;
        return;
    }
    if (value < min) min = value;
    if (value > max) max = value;
    const double delta = value - mean;
    mean += delta / static_cast<double>(n);
    m2 += delta * (value - mean);
}

Summary Statistics::Running::summary() const {
    Summary s;
    s.n = n;
    s.nonFinite = nonFinite;
    s.missed = missed;
    s.min = min;
    s.max = max;
    s.mean = mean;
    s.stddev = n < 2 ? 0.0 : std::sqrt(m2 / static_cast<double>(n - 1));
    return s;
}

void Statistics::add(const Cycle& cycle) {
    // A RESET and the next START bring a new run: its figures start afresh.
    if (havePrevious_ && cycle.run != run_) clear();
    integrate(cycle);
    for (int circuit = 1; circuit <= measure::kCircuitCount; ++circuit) {
        if (!cycle.isChosen(circuit)) continue;
        PerCircuit& c = circuits_[static_cast<std::size_t>(circuit - 1)];
        c.seen = true;
        const Load& load = cycle.load(circuit);
        c.current.add(load.current, load.currentMissing);
        c.voltage.add(load.voltage, load.voltageMissing);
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
        const Load& before = previousLoads_[i];
        const Load& after = cycle.loads[i];
        PerCircuit& c = circuits_[i];
        c.acquiringSeconds += seconds;
        const double currentBefore = before.current;
        const double currentAfter = after.current;
        const bool currentMissing = before.currentMissing || after.currentMissing;
        if (!currentMissing && std::isfinite(currentBefore) && std::isfinite(currentAfter)) {
            c.chargeAh += trapezoid(currentBefore, currentAfter, seconds);
        }
        const bool powerMissing = currentMissing || before.voltageMissing || after.voltageMissing;
        const double powerBefore = currentBefore * before.voltage;
        const double powerAfter = currentAfter * after.voltage;
        if (!powerMissing && std::isfinite(powerBefore) && std::isfinite(powerAfter)) {
            c.energyWh += trapezoid(powerBefore, powerAfter, seconds);
        }
    }
}

void Statistics::clear() { *this = Statistics{}; }

bool Statistics::has(int circuit) const {
    return circuit >= 1 && circuit <= measure::kCircuitCount && circuits_[static_cast<std::size_t>(circuit - 1)].seen;
}

CircuitStatistics Statistics::circuit(int circuit) const {
    if (!has(circuit)) return {};
    const PerCircuit& c = circuits_[static_cast<std::size_t>(circuit - 1)];
    CircuitStatistics s;
    s.current = c.current.summary();
    s.voltage = c.voltage.summary();
    s.chargeAh = c.chargeAh;
    s.energyWh = c.energyWh;
    s.acquiringSeconds = c.acquiringSeconds;
    return s;
}

}  // namespace record
