// Running statistics over a run: known series, a PAUSE gap, OVER values,
// a new run and clear().
#include "record/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "cycles.h"

namespace {

using record::Statistics;
using recordtest::makeCycle;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Point {
    double seconds;
    uint32_t stretch;
    float current;
    float voltage;
};

struct SeriesCase {
    const char* name;
    std::vector<Point> points;
    // current: n, non-finite, min, max, mean, stddev
    uint64_t n, nonFinite;
    double min, max, mean, stddev;
    double chargeAs, energyWs, acquiringSeconds;  // charge and energy in A·s and W·s
};

TEST(Statistics, KnownSeries) {
    // clang-format off
    const SeriesCase cases[] = {
        {"one stretch", {{0, 1, 1, 10}, {1, 1, 2, 10}, {2, 1, 3, 10}, {3, 1, 4, 10}},
         4, 0, 1, 4, 2.5, std::sqrt(5.0 / 3.0), 7.5, 75, 3},
        {"uneven steps", {{0, 1, 2, 5}, {0.5, 1, 4, 5}, {2.5, 1, 4, 5}},
         3, 0, 2, 4, 10.0 / 3.0, std::sqrt(4.0 / 3.0), 1.5 + 8, 7.5 + 40, 2.5},
        // The 97 s between the stretches are neither integrated nor acquiring time.
        {"PAUSE gap", {{0, 1, 1, 2}, {1, 1, 1, 2}, {2, 1, 1, 2}, {99, 2, 3, 2}, {100, 2, 3, 2}},
         5, 0, 1, 3, 1.8, std::sqrt(0.8 * 5 / 4 * 1.2), 2 + 3, 4 + 6, 3},
        // An OVER current: no charge or energy for the intervals it ends.
        {"OVER current", {{0, 1, 1, 2}, {1, 1, kInf, 2}, {2, 1, 1, 2}, {3, 1, 1, 2}},
         3, 1, 1, 1, 1, 0, 1, 2, 3},
        // A current below the scale and a voltage shown as ----: the charge
        // is whole, the energy leaves out the intervals of the NaN power.
        {"NaN voltage", {{0, 1, -1, 2}, {1, 1, -1, kNaN}, {2, 1, -1, 2}, {3, 1, -kInf, 2}},
         3, 1, -1, -1, -1, 0, -2, 0, 3},
        {"single cycle", {{5, 1, 0.5f, 3}}, 1, 0, 0.5, 0.5, 0.5, 0, 0, 0, 0},
    };
    // clang-format on
    for (const SeriesCase& c : cases) {
        SCOPED_TRACE(c.name);
        Statistics s;
        for (const Point& p : c.points) s.add(makeCycle(p.seconds, {{4, p.current, p.voltage}}, 1, p.stretch));
        ASSERT_TRUE(s.has(4));
        EXPECT_FALSE(s.has(3));
        EXPECT_EQ(s.cycles(), c.points.size());
        const record::CircuitStatistics r = s.circuit(4);
        EXPECT_EQ(r.current.n, c.n);
        EXPECT_EQ(r.current.nonFinite, c.nonFinite);
        EXPECT_DOUBLE_EQ(r.current.min, c.min);
        EXPECT_DOUBLE_EQ(r.current.max, c.max);
        EXPECT_NEAR(r.current.mean, c.mean, 1e-12);
        EXPECT_NEAR(r.current.stddev, c.stddev, 1e-12);
        EXPECT_NEAR(r.chargeAh * 3600, c.chargeAs, 1e-9);
        EXPECT_NEAR(r.energyWh * 3600, c.energyWs, 1e-9);
        EXPECT_NEAR(r.acquiringSeconds, c.acquiringSeconds, 1e-9);
    }
}

TEST(Statistics, VoltageHasItsOwnSummary) {
    Statistics s;
    s.add(makeCycle(0, {{1, 1, 10}}));
    s.add(makeCycle(1, {{1, 1, kNaN}}));
    s.add(makeCycle(2, {{1, 1, 14}}));
    const record::Summary v = s.circuit(1).voltage;
    EXPECT_EQ(v.n, 2u);
    EXPECT_EQ(v.nonFinite, 1u);
    EXPECT_DOUBLE_EQ(v.min, 10);
    EXPECT_DOUBLE_EQ(v.max, 14);
    EXPECT_DOUBLE_EQ(v.mean, 12);
    EXPECT_NEAR(v.stddev, std::sqrt(8.0), 1e-12);
    EXPECT_EQ(s.circuit(1).current.n, 3u);
}

// Values far from zero with a tiny spread: summing squares would lose the
// spread entirely; the running method keeps it.
TEST(Statistics, StableForLargeOffsetSmallSpread) {
    Statistics s;
    const int n = 1000000;
    for (int i = 0; i < n; ++i) s.add(makeCycle(i, {{2, i % 2 ? 1e7f + 1 : 1e7f - 1, 1}}));
    const record::Summary c = s.circuit(2).current;
    EXPECT_EQ(c.n, static_cast<uint64_t>(n));
    EXPECT_NEAR(c.mean, 1e7, 1e-6);
    EXPECT_NEAR(c.stddev, std::sqrt(static_cast<double>(n) / (n - 1)), 1e-6);
}

TEST(Statistics, NewRunStartsAfreshAndClearForgets) {
    Statistics s;
    s.add(makeCycle(0, {{1, 5, 5}, {2, 5, 5}}, 1));
    s.add(makeCycle(1, {{1, 5, 5}, {2, 5, 5}}, 1));
    // RESET, new choice, START: run 2 on the same stretch number.
    s.add(makeCycle(50, {{3, 2, 4}}, 2, 1));
    s.add(makeCycle(52, {{3, 4, 4}}, 2, 1));
    EXPECT_EQ(s.cycles(), 2u);
    EXPECT_FALSE(s.has(1));
    EXPECT_TRUE(s.has(3));
    EXPECT_EQ(s.circuit(3).current.n, 2u);
    EXPECT_NEAR(s.circuit(3).chargeAh * 3600, 6, 1e-9);
    EXPECT_NEAR(s.circuit(3).acquiringSeconds, 2, 1e-9);
    EXPECT_EQ(s.circuit(1).current.n, 0u);  // not seen: all zero

    s.clear();
    EXPECT_EQ(s.cycles(), 0u);
    EXPECT_FALSE(s.has(3));
    // After clear() the next cycle of the same run starts a new trapezoid.
    s.add(makeCycle(60, {{3, 1, 1}}, 2, 1));
    EXPECT_EQ(s.circuit(3).acquiringSeconds, 0);
    EXPECT_EQ(s.circuit(3).chargeAh, 0);
}

TEST(Statistics, OutOfRangeCircuitIsNeverSeen) {
    Statistics s;
    s.add(makeCycle(0, {{1, 1, 1}}));
    EXPECT_FALSE(s.has(0));
    EXPECT_FALSE(s.has(7));
    EXPECT_EQ(s.circuit(7).current.n, 0u);
}

}  // namespace
