/*
 * Accumulates one circuit's figures: running moments of current and voltage from each cycle, plus
 * charge, energy and acquiring time from the intervals between cycles. Moments::join and
 * CircuitFigures::join merge figures built apart so the whole matches the parts, and statistics()
 * turns the running state into summaries.
 */
#include "record/circuit_figures.h"

#include <algorithm>
#include <cmath>

namespace record {

namespace {

constexpr double kSecondsPerHour = 3600.0;

// Example: 2 A then 4 A over 60 s gives 3 × 60 / 3600 = 0.05 Ah.
double trapezoidHours(double before, double after, double seconds) {
    return (before + after) / 2.0 * seconds / kSecondsPerHour;
}

}  // namespace

void Moments::add(double value, bool missing) {
    // A missing value is counted as missed only, whatever number it holds.
    if (missing) {
        ++missed;
        return;
    }
    if (!std::isfinite(value)) {
        ++nonFinite;
        return;
    }
    ++n;
    // The first value sets min, max and mean; m2 stays 0.
    if (n == 1) {
        min = max = mean = value;
        return;
    }
    min = std::min(min, value);
    max = std::max(max, value);
    // Welford's step: the deviation from the old mean times the deviation from the new one; values
    // 2 then 4 give mean 3 and m2 2, a standard deviation of 1.414.
    const double delta = value - mean;
    mean += delta / static_cast<double>(n);
    m2 += delta * (value - mean);
}

void Moments::join(const Moments& other) {
    nonFinite += other.nonFinite;
    missed += other.missed;
    if (other.n == 0) return;
    // An empty side takes the other's figures whole, avoiding a division by a zero count.
    if (n == 0) {
        n = other.n;
        min = other.min;
        max = other.max;
        mean = other.mean;
        m2 = other.m2;
        return;
    }
    const auto a = static_cast<double>(n);
    const auto b = static_cast<double>(other.n);
    const double delta = other.mean - mean;
    n += other.n;
    const auto total = static_cast<double>(n);
    mean += delta * b / total;
    // Chan's join: the means' gap, squared and weighted by a×b/total, adds the spread between the
    // two parts.
    m2 += other.m2 + delta * delta * a * b / total;
    min = std::min(min, other.min);
    max = std::max(max, other.max);
}

Summary Moments::summary() const {
    Summary s;
    s.n = n;
    s.nonFinite = nonFinite;
    s.missed = missed;
    s.min = min;
    s.max = max;
    s.mean = mean;
    // Sample deviation over n - 1; 0 for fewer than two values.
    s.stddev = n < 2 ? 0.0 : std::sqrt(m2 / static_cast<double>(n - 1));
    return s;
}

void CircuitFigures::addLoad(const Load& load) {
    seen = true;
    current.add(load.current, load.currentMissing);
    voltage.add(load.voltage, load.voltageMissing);
}

void CircuitFigures::addInterval(const Load& before, const Load& after, double seconds) {
    // Counted even when charge or energy is left out below.
    acquiringSeconds += seconds;
    const double currentBefore = before.current;
    const double currentAfter = after.current;
    const bool currentMissing = before.currentMissing || after.currentMissing;
    if (!currentMissing && std::isfinite(currentBefore) && std::isfinite(currentAfter)) {
        chargeAh += trapezoidHours(currentBefore, currentAfter, seconds);
    }
    const bool powerMissing = currentMissing || before.voltageMissing || after.voltageMissing;
    // Computed in double; an infinite or NaN power at either end leaves this interval out of
    // energy.
    const double powerBefore = currentBefore * static_cast<double>(before.voltage);
    const double powerAfter = currentAfter * static_cast<double>(after.voltage);
    if (!powerMissing && std::isfinite(powerBefore) && std::isfinite(powerAfter)) {
        energyWh += trapezoidHours(powerBefore, powerAfter, seconds);
    }
}

void CircuitFigures::join(const CircuitFigures& other) {
    seen = seen || other.seen;
    current.join(other.current);
    voltage.join(other.voltage);
    chargeAh += other.chargeAh;
    energyWh += other.energyWh;
    acquiringSeconds += other.acquiringSeconds;
}

CircuitStatistics CircuitFigures::statistics() const {
    CircuitStatistics s;
    s.current = current.summary();
    s.voltage = voltage.summary();
    s.chargeAh = chargeAh;
    s.energyWh = energyWh;
    s.acquiringSeconds = acquiringSeconds;
    return s;
}

}  // namespace record
