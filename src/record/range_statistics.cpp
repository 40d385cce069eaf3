#include "record/range_statistics.h"

#include <algorithm>
#include <cmath>

namespace record {

namespace {

constexpr double kRangeSecondsPerHour = 3600.0;

double rangeTrapezoid(double before, double after, double seconds) {
    return (before + after) / 2.0 * seconds / kRangeSecondsPerHour;
}

Summary summaryOf(const RangeStatistics::Moments& m) {
    Summary s;
    s.n = m.n;
    s.nonFinite = m.nonFinite;
    s.missed = m.missed;
    s.min = m.min;
    s.max = m.max;
    s.mean = m.mean;
    s.stddev = m.n < 2 ? 0.0 : std::sqrt(m.m2 / static_cast<double>(m.n - 1));
    return s;
}

// Whether two consecutive samples are joined by a trapezoid: the same
// stretch of the same run (a new run also starts a new stretch, but the
// truncated stretch number could wrap onto the old one).
bool sameStretch(const Sample& before, const Sample& after) {
    return before.run == after.run && before.stretch == after.stretch;
}

}  // namespace

bool RangeFigures::has(int circuit) const {
    return circuit >= 1 && circuit <= measure::kCircuitCount &&
           circuits[static_cast<std::size_t>(circuit - 1)].has_value();
}

CircuitStatistics RangeFigures::circuit(int circuit) const {
    return has(circuit) ? *circuits[static_cast<std::size_t>(circuit - 1)] : CircuitStatistics{};
}

RangeFigures figuresOf(const Statistics& statistics) {
    RangeFigures figures;
    figures.cycles = statistics.cycles();
    for (int circuit = 1; circuit <= measure::kCircuitCount; ++circuit) {
        if (statistics.has(circuit))
            figures.circuits[static_cast<std::size_t>(circuit - 1)] = statistics.circuit(circuit);
    }
    return figures;
}

// As Statistics adds a value, so that a range and a run agree to the last bit
// while no blocks are joined.
void RangeStatistics::Moments::add(double value, bool missing) {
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
    min = std::min(min, value);
    max = std::max(max, value);
    const double delta = value - mean;
    mean += delta / static_cast<double>(n);
    m2 += delta * (value - mean);
}

void RangeStatistics::Moments::join(const Moments& other) {
    nonFinite += other.nonFinite;
    missed += other.missed;
    if (other.n == 0) return;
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
    m2 += other.m2 + delta * delta * a * b / total;
    min = std::min(min, other.min);
    max = std::max(max, other.max);
}

void RangeStatistics::Part::addSample(const Sample& sample) {
    ++cycles;
    for (int circuit = 1; circuit <= measure::kCircuitCount; ++circuit) {
        if (!sample.isChosen(circuit)) continue;
        const auto i = static_cast<std::size_t>(circuit - 1);
        CircuitPart& c = circuits[i];
        c.seen = true;
        c.current.add(sample.current[i], sample.isCurrentMissing(circuit));
        c.voltage.add(sample.voltage[i], sample.isVoltageMissing(circuit));
    }
}

// The interval counts as acquiring time for every circuit chosen at both
// ends; charge and energy only where their values at both ends are there
// and finite, as Statistics integrates a run.
void RangeStatistics::Part::addInterval(const Sample& before, const Sample& after) {
    if (!sameStretch(before, after)) return;
    const double seconds = after.utcSeconds - before.utcSeconds;
    for (int circuit = 1; circuit <= measure::kCircuitCount; ++circuit) {
        if (!before.isChosen(circuit) || !after.isChosen(circuit)) continue;
        const auto i = static_cast<std::size_t>(circuit - 1);
        CircuitPart& c = circuits[i];
        c.acquiringSeconds += seconds;
        const double currentBefore = before.current[i];
        const double currentAfter = after.current[i];
        const bool currentMissing = before.isCurrentMissing(circuit) || after.isCurrentMissing(circuit);
        if (!currentMissing && std::isfinite(currentBefore) && std::isfinite(currentAfter)) {
            c.chargeAh += rangeTrapezoid(currentBefore, currentAfter, seconds);
        }
        const bool powerMissing = currentMissing || before.isVoltageMissing(circuit) || after.isVoltageMissing(circuit);
        const double powerBefore = currentBefore * static_cast<double>(before.voltage[i]);
        const double powerAfter = currentAfter * static_cast<double>(after.voltage[i]);
        if (!powerMissing && std::isfinite(powerBefore) && std::isfinite(powerAfter)) {
            c.energyWh += rangeTrapezoid(powerBefore, powerAfter, seconds);
        }
    }
}

void RangeStatistics::Part::join(const Part& other) {
    cycles += other.cycles;
    for (std::size_t i = 0; i < circuits.size(); ++i) {
        CircuitPart& c = circuits[i];
        const CircuitPart& o = other.circuits[i];
        c.seen = c.seen || o.seen;
        c.current.join(o.current);
        c.voltage.join(o.voltage);
        c.chargeAh += o.chargeAh;
        c.energyWh += o.energyWh;
        c.acquiringSeconds += o.acquiringSeconds;
    }
}

void RangeStatistics::reset() {
    for (Level& level : levels_) {
        level.parts.clear();
        level.first = 0;
    }
    seen_ = 0;
    started_ = false;
}

void RangeStatistics::update(const History& history) {
    const uint64_t appended = history.appended();
    const uint64_t base = appended - history.size();  // absolute number of history.at(0)
    // Cleared, or the ring gave way past samples never folded: the blocks
    // would mix what is held with what is not.
    if (started_ && (appended < seen_ || seen_ < base)) reset();
    if (!started_) seen_ = base;
    started_ = true;
    forgetBefore(base);
    for (uint64_t k = seen_; k < appended; ++k) {
        const Sample* before = k > base ? &history.at(static_cast<std::size_t>(k - 1 - base)) : nullptr;
        fold(k, history.at(static_cast<std::size_t>(k - base)), before);
    }
    seen_ = appended;
}

RangeStatistics::Part& RangeStatistics::partFor(Level& level, uint64_t absolute) {
    const uint64_t number = absolute / level.size;
    if (level.parts.empty()) level.first = number;
    while (level.first + level.parts.size() <= number) level.parts.emplace_back();
    return level.parts.back();
}

// Samples go into blocks; a superblock takes in each block of it once the
// block is complete, which costs a sixty-fourth of folding every sample twice.
void RangeStatistics::fold(uint64_t absolute, const Sample& sample, const Sample* before) {
    Part& block = partFor(levels_[0], absolute);
    block.addSample(sample);
    if (before != nullptr) block.addInterval(*before, sample);
    if ((absolute + 1) % levels_[0].size == 0) partFor(levels_[1], absolute).join(block);
}

void RangeStatistics::forgetBefore(uint64_t absolute) {
    for (Level& level : levels_) {
        while (!level.parts.empty() && (level.first + 1) * level.size <= absolute) {
            level.parts.pop_front();
            ++level.first;
        }
    }
}

const RangeStatistics::Part* RangeStatistics::partAt(const Level& level, uint64_t absolute) const {
    const uint64_t number = absolute / level.size;
    if (number < level.first || number - level.first >= level.parts.size()) return nullptr;
    return &level.parts[static_cast<std::size_t>(number - level.first)];
}

RangeFigures RangeStatistics::over(const History& history, std::size_t first, std::size_t last) const {
    RangeFigures figures;
    if (first > last || last >= history.size()) return figures;
    const uint64_t base = history.appended() - history.size();
    const uint64_t a = base + first;
    const uint64_t b = base + last;
    Part sum;
    for (uint64_t k = a; k <= b;) {
        // A part holds the interval into its first sample: usable only past
        // the range's first sample, and only once folded to its end.
        const Part* part = nullptr;
        std::size_t size = 1;
        for (auto level = levels_.rbegin(); level != levels_.rend() && part == nullptr && k > a; ++level) {
            if (k % level->size != 0 || k + level->size - 1 > b || k + level->size > seen_) continue;
            part = partAt(*level, k);
            size = level->size;
        }
        if (part != nullptr) {
            sum.join(*part);
        } else {
            const Sample& sample = history.at(static_cast<std::size_t>(k - base));
            sum.addSample(sample);
            if (k > a) sum.addInterval(history.at(static_cast<std::size_t>(k - 1 - base)), sample);
        }
        k += size;
    }
    figures.cycles = sum.cycles;
    for (std::size_t i = 0; i < sum.circuits.size(); ++i) {
        const CircuitPart& c = sum.circuits[i];
        if (!c.seen) continue;
        CircuitStatistics s;
        s.current = summaryOf(c.current);
        s.voltage = summaryOf(c.voltage);
        s.chargeAh = c.chargeAh;
        s.energyWh = c.energyWh;
        s.acquiringSeconds = c.acquiringSeconds;
        figures.circuits[i] = s;
    }
    return figures;
}

}  // namespace record
