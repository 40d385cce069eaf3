// Figures of a range of history against Statistics fed only the cycles of
// that range: over a pause, a new run, missing and OVER values, ranges that
// use the block summaries and ranges that do not, and a ring giving way.
#include "record/range_statistics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "cycles.h"
#include "record/history.h"
#include "record/statistics.h"

namespace {

using record::History;
using record::RangeFigures;
using record::RangeStatistics;
using record::Sample;
using record::Statistics;

constexpr std::size_t kCycles = 9000;
constexpr std::size_t kPauseAt = 2500;   // first cycle after a PAUSE
constexpr std::size_t kNewRunAt = 6100;  // first cycle after a RESET and START

// Circuits 1 and 3 in the first run, 2 and 3 in the second; circuit 1's
// current misses every 97th reply, circuit 3's voltage every 131st, and
// circuit 3's current is OVER every 500th cycle.
record::Cycle cycleNumber(std::size_t i) {
    const bool secondRun = i >= kNewRunAt;
    const uint32_t run = secondRun ? 2 : 1;
    const uint32_t stretch = secondRun ? 3 : (i >= kPauseAt ? 2 : 1);
    // 1.3 s a cycle, and a pause of ten minutes before each new stretch.
    const double seconds = 1.3 * static_cast<double>(i) + (i >= kPauseAt ? 600 : 0) + (secondRun ? 600 : 0);
    const auto wave = static_cast<float>(std::sin(static_cast<double>(i) * 0.01));
    const float over = i % 500 == 0 ? std::numeric_limits<float>::infinity() : 0.5f + 0.1f * wave;
    record::Cycle c =
        secondRun
            ? recordtest::makeCycle(seconds, {{2, 2.0f + wave, 12.0f}, {3, over, 5.0f - wave}}, run, stretch)
            : recordtest::makeCycle(seconds, {{1, 1.0f + 0.5f * wave, 24.0f + wave}, {3, over, 5.0f}}, run, stretch);
    c.loads[0].currentMissing = i % 97 == 0;
    c.loads[2].voltageMissing = i % 131 == 0;
    return c;
}

// Statistics fed samples first..last as cycles again. A range is measured
// across runs, so they go in as one run: each new run starts a new stretch,
// and nothing is integrated between stretches.
Statistics statisticsOf(const History& history, std::size_t first, std::size_t last) {
    Statistics s;
    for (std::size_t i = first; i <= last && i < history.size(); ++i) {
        const Sample& sample = history.at(i);
        record::Cycle c;
        c.steady = std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(sample.utcSeconds - history.at(0).utcSeconds)));
        c.run = 1;
        c.stretch = sample.stretch;
        c.chosen = sample.chosen;
        for (int circuit = 1; circuit <= measure::kCircuitCount; ++circuit) {
            const auto k = static_cast<std::size_t>(circuit - 1);
            c.loads[k].current = sample.current[k];
            c.loads[k].voltage = sample.voltage[k];
            c.loads[k].currentMissing = sample.isCurrentMissing(circuit);
            c.loads[k].voltageMissing = sample.isVoltageMissing(circuit);
        }
        s.add(c);
    }
    return s;
}

void expectNear(double expected, double actual, double relative, const char* what) {
    EXPECT_NEAR(actual, expected, relative * std::max(1.0, std::abs(expected))) << what;
}

void expectSameSummary(const record::Summary& e, const record::Summary& a) {
    EXPECT_EQ(a.n, e.n);
    EXPECT_EQ(a.nonFinite, e.nonFinite);
    EXPECT_EQ(a.missed, e.missed);
    EXPECT_EQ(a.min, e.min);
    EXPECT_EQ(a.max, e.max);
    // Blocks joined pairwise add up in another order than one by one.
    expectNear(e.mean, a.mean, 1e-12, "mean");
    expectNear(e.stddev, a.stddev, 1e-9, "stddev");
}

void expectSameFigures(const Statistics& expected, const RangeFigures& actual) {
    EXPECT_EQ(actual.cycles, expected.cycles());
    for (int circuit = 1; circuit <= measure::kCircuitCount; ++circuit) {
        SCOPED_TRACE(circuit);
        ASSERT_EQ(actual.has(circuit), expected.has(circuit));
        if (!expected.has(circuit)) continue;
        const record::CircuitStatistics e = expected.circuit(circuit);
        const record::CircuitStatistics a = actual.circuit(circuit);
        expectSameSummary(e.current, a.current);
        expectSameSummary(e.voltage, a.voltage);
        // Intervals are read off times in seconds since 1970 (about 2e-7 s
        // apart), the reference's off a clock in nanoseconds.
        expectNear(e.chargeAh, a.chargeAh, 1e-6, "charge");
        expectNear(e.energyWh, a.energyWh, 1e-6, "energy");
        expectNear(e.acquiringSeconds, a.acquiringSeconds, 1e-6, "acquiring time");
    }
}

struct Range {
    const char* name;
    std::size_t first;
    std::size_t last;
};

// clang-format off
const Range kRanges[] = {
    {"everything",                   0,            kCycles - 1},
    {"one cycle",                    700,          700},
    {"inside one block",             130,          170},
    {"block edges exactly",          64,           4095},
    {"from the first superblock on", 4096,         8191},
    {"across the pause",             kPauseAt - 5, kPauseAt + 5},
    {"long, across the pause",       11,           kPauseAt + 3000},
    {"across the new run",           kNewRunAt - 900, kNewRunAt + 900},
    {"after the new run",            kNewRunAt,    kCycles - 1},
    {"empty",                        300,          299},
};
// clang-format on

TEST(RangeStatistics, EqualsStatisticsOfTheCyclesInTheRange) {
    History history(kCycles);
    RangeStatistics ranges;
    // Folded in pieces as a window would see them arrive.
    for (std::size_t i = 0; i < kCycles; ++i) {
        history.append(cycleNumber(i));
        if (i % 1000 == 999 || i == 17) ranges.update(history);
    }
    ranges.update(history);
    for (const Range& r : kRanges) {
        SCOPED_TRACE(r.name);
        expectSameFigures(statisticsOf(history, r.first, r.last), ranges.over(history, r.first, r.last));
    }
    // The whole of the second run is what Statistics shows for that run.
    Statistics live;
    for (std::size_t i = 0; i < kCycles; ++i) live.add(cycleNumber(i));
    const RangeFigures secondRun = ranges.over(history, kNewRunAt, kCycles - 1);
    EXPECT_FALSE(secondRun.has(1));
    EXPECT_EQ(secondRun.circuit(2).current.n, live.circuit(2).current.n);
    expectNear(live.circuit(2).chargeAh, secondRun.circuit(2).chargeAh, 1e-6, "second run's charge");
}

// The ring gives way at its old end: blocks it no longer holds are
// forgotten, and a part of a block at that end is read sample by sample.
TEST(RangeStatistics, FollowsARingThatGivesWayAndAHistoryCleared) {
    History history(5000);
    RangeStatistics ranges;
    for (std::size_t i = 0; i < kCycles; ++i) {
        history.append(cycleNumber(i));
        if (i % 700 == 0) ranges.update(history);
    }
    ranges.update(history);
    ASSERT_EQ(history.size(), 5000U);
    for (const Range& r : {Range{"all held", 0, 4999}, Range{"from the oldest", 0, 100}, Range{"middle", 33, 4200}}) {
        SCOPED_TRACE(r.name);
        expectSameFigures(statisticsOf(history, r.first, r.last), ranges.over(history, r.first, r.last));
    }

    // Cleared and fed again: nothing of before is counted.
    history.clear();
    for (std::size_t i = kNewRunAt; i < kCycles; ++i) history.append(cycleNumber(i));
    ranges.update(history);
    expectSameFigures(statisticsOf(history, 0, history.size() - 1), ranges.over(history, 0, history.size() - 1));

    // A ring that overran samples never folded is folded afresh.
    History small(100);
    RangeStatistics late;
    for (std::size_t i = 0; i < 150; ++i) small.append(cycleNumber(i));
    late.update(small);
    for (std::size_t i = 150; i < 400; ++i) small.append(cycleNumber(i));
    late.update(small);
    expectSameFigures(statisticsOf(small, 0, 99), late.over(small, 0, 99));
}

}  // namespace
