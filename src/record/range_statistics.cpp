#include "record/range_statistics.h"

#include <algorithm>
#include <cmath>

namespace record {

namespace {

// A sample's values of one circuit as the cycle it came from had them.
Load loadOf(const Sample& sample, int circuit) {
    const auto i = static_cast<std::size_t>(circuit - 1);
    Load load;
    load.current = sample.current[i];
    load.voltage = sample.voltage[i];
    load.currentMissing = sample.isCurrentMissing(circuit);
    load.voltageMissing = sample.isVoltageMissing(circuit);
    return load;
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

void RangeStatistics::Part::addSample(const Sample& sample) {
    ++cycles;
    for (int circuit = 1; circuit <= measure::kCircuitCount; ++circuit) {
        if (!sample.isChosen(circuit)) continue;
        circuits[static_cast<std::size_t>(circuit - 1)].addLoad(loadOf(sample, circuit));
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
        circuits[static_cast<std::size_t>(circuit - 1)].addInterval(loadOf(before, circuit), loadOf(after, circuit),
                                                                    seconds);
    }
}

void RangeStatistics::Part::join(const Part& other) {
    cycles += other.cycles;
    for (std::size_t i = 0; i < circuits.size(); ++i) circuits[i].join(other.circuits[i]);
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
        if (sum.circuits[i].seen) figures.circuits[i] = sum.circuits[i].statistics();
    }
    return figures;
}

}  // namespace record
