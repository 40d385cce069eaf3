#include "trends/trace_decimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>

#include "cycles.h"
#include "record/history.h"

namespace {

using trends::Quantity;
using trends::Trace;
using trends::TraceDecimator;
using trends::TraceSet;
using trendstest::kEpoch;
using trendstest::makeCycle;

int breaks(const Trace& t) {
    int n = 0;
    for (const auto& p : t) n += std::isnan(p.value) ? 1 : 0;
    return n;
}

std::vector<double> finiteValues(const Trace& t) {
    std::vector<double> v;
    for (const auto& p : t) {
        if (!std::isnan(p.value)) v.push_back(p.value);
    }
    return v;
}

TEST(TraceDecimator, SparseSamplesKeepTheirOwnTimesAndValuesForChosenCircuitsOnly) {
    record::History history;
    for (int i = 0; i < 5; ++i) history.append(makeCycle(i, {{1, 1.0f + i, 12.0f}, {4, -0.5f, 3.0f - i}}));
    TraceDecimator decimator(history);
    TraceSet out;
    decimator.decimate({kEpoch - 1, kEpoch + 10}, 800, out);

    ASSERT_EQ(out.of(1, Quantity::Current).size(), 5U);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(out.of(1, Quantity::Current)[i].key, history.at(i).utcSeconds);
        EXPECT_FLOAT_EQ(out.of(1, Quantity::Current)[i].value, 1.0f + i);
        EXPECT_FLOAT_EQ(out.of(4, Quantity::Voltage)[i].value, 3.0f - i);
    }
    for (int c : {2, 3, 5, 6}) {
        EXPECT_TRUE(out.of(c, Quantity::Current).empty()) << c;
        EXPECT_TRUE(out.of(c, Quantity::Voltage).empty()) << c;
    }
}

// Whatever separates two samples that must not be joined by a line.
struct BreakCase {
    const char* name;
    const char* what;
    uint32_t run2;
    uint32_t stretch2;
    float current2;
    int expectedBreaks;
    bool missing2 = false;  // the first current after the gap: its reply failed
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.what; }

class TraceBreaks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(TraceBreaks, ShowAsAGapNotALine) {
    const BreakCase& k = GetParam();
    record::History history;
    for (int i = 0; i < 3; ++i) history.append(makeCycle(i, {{2, 1.0f, 10.0f}}));
    for (int i = 3; i < 6; ++i) {
        record::Cycle c = makeCycle(i + 30, {{2, i == 3 ? k.current2 : 2.0f, 10.0f}}, k.run2, k.stretch2);
        c.loads[1].currentMissing = i == 3 && k.missing2;
        history.append(c);
    }
    TraceDecimator decimator(history);
    TraceSet out;
    decimator.decimate({kEpoch - 1, kEpoch + 40}, 800, out);
    const Trace& t = out.of(2, Quantity::Current);
    EXPECT_EQ(breaks(t), k.expectedBreaks) << k.what;
    // The break sits between the last point before and the first point after.
    for (std::size_t i = 1; i < t.size(); ++i) EXPECT_LE(t[i - 1].key, t[i].key) << k.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceBreaks,
                         ::testing::Values(BreakCase{"SameStretch", "same stretch", 1, 1, 2.0f, 0},
                                           BreakCase{"Pause", "PAUSE then START", 1, 2, 2.0f, 1},
                                           BreakCase{"NewRun", "RESET then START: a new run", 2, 1, 2.0f, 1},
                                           BreakCase{"Over", "OVER in the same stretch", 1, 1, INFINITY, 1},
                                           BreakCase{"NotANumber", "---- in the same stretch", 1, 1, NAN, 1},
                                           BreakCase{"Missing", "a missing value in the same stretch", 1, 1, 2.0f, 1,
                                                     true}),
                         [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

// Whole blocks of samples drawn from their summaries: a missing value inside
// one still breaks the line, and its number never shows.
TEST(TraceDecimator, MissingValueInsideASummarisedBlockBreaksTheLine) {
    record::History history;
    for (int i = 0; i < 64 * 4; ++i) {
        record::Cycle c = makeCycle(i * 0.001, {{1, 1.0f, 10.0f}});
        if (i == 64 + 10) {
            c.loads[0].current = 500.0f;  // what a stale reply would have made of it
            c.loads[0].currentMissing = true;
        }
        history.append(c);
    }
    TraceDecimator decimator(history);
    TraceSet out;
    decimator.decimate({kEpoch - 0.001, kEpoch + 1}, 4, out);
    const Trace& current = out.of(1, Quantity::Current);
    EXPECT_GE(breaks(current), 1);
    for (const trends::TracePoint& p : current) EXPECT_TRUE(std::isnan(p.value) || p.value == 1.0) << p.value;
    EXPECT_EQ(breaks(out.of(1, Quantity::Voltage)), 0);
}

TEST(TraceDecimator, ACircuitChosenOnlyInALaterRunStartsThere) {
    record::History history;
    for (int i = 0; i < 4; ++i) history.append(makeCycle(i, {{1, 1.0f, 5.0f}}, 1));
    for (int i = 4; i < 8; ++i) history.append(makeCycle(i + 10, {{3, 2.0f, 7.0f}}, 2));
    TraceDecimator decimator(history);
    TraceSet out;
    decimator.decimate({kEpoch - 1, kEpoch + 20}, 800, out);
    EXPECT_EQ(out.of(1, Quantity::Current).size(), 4U);
    ASSERT_EQ(out.of(3, Quantity::Current).size(), 4U);
    EXPECT_DOUBLE_EQ(out.of(3, Quantity::Current).front().key, history.at(4).utcSeconds);
}

// A long noisy history with pauses, squeezed into few columns: every column's
// points are exactly its min and max, as a plain scan of its samples gives,
// whether the decimator read the samples or its block summaries.
TEST(TraceDecimator, DenseColumnsHoldExactlyTheirMinimumAndMaximum) {
    record::History history(50'000);
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    uint32_t stretch = 1;
    double t = 0;
    // More than the capacity, so the ring has given way and blocks were dropped.
    for (int i = 0; i < 70'000; ++i) {
        if (i % 9'000 == 8'999) {
            ++stretch;
            t += 400;  // a PAUSE of several columns
        }
        t += 1.0;
        const float current = i % 5'000 == 0 ? (i % 10'000 == 0 ? INFINITY : NAN) : 3.0f + noise(rng);
        history.append(makeCycle(t, {{5, current, -20.0f + noise(rng)}}, 1, stretch));
    }
    const trends::TimeWindow window{history.at(1'234).utcSeconds, history.newest().utcSeconds - 3'000.5};
    const int columns = 300;
    TraceDecimator decimator(history);
    TraceSet out;
    decimator.decimate(window, columns, out);

    const double width = (window.to - window.from) / columns;
    for (Quantity q : {Quantity::Current, Quantity::Voltage}) {
        std::map<long, std::pair<float, float>> expected;  // column -> min, max
        for (std::size_t i = history.lowerBound(window.from); i < history.lowerBound(window.to); ++i) {
            const record::Sample& s = history.at(i);
            const float v = q == Quantity::Current ? s.current[4] : s.voltage[4];
            if (!std::isfinite(v)) continue;
            const long column = static_cast<long>(std::floor((s.utcSeconds - window.from) / width));
            auto [it, fresh] = expected.try_emplace(column, v, v);
            it->second.first = std::min(it->second.first, v);
            it->second.second = std::max(it->second.second, v);
        }
        std::map<long, std::pair<float, float>> got;
        for (const auto& p : out.of(5, q)) {
            const long column = static_cast<long>(std::floor((p.key - window.from) / width));
            if (std::isnan(p.value) || column < 0 || column >= columns) continue;
            auto [it, fresh] = got.try_emplace(column, p.value, p.value);
            const auto value = static_cast<float>(p.value);
            it->second.first = std::min(it->second.first, value);
            it->second.second = std::max(it->second.second, value);
        }
        EXPECT_EQ(got, expected);
        // At most two points a column, and the two outside neighbours.
        EXPECT_LE(out.of(5, q).size() - breaks(out.of(5, q)), 2U * columns + 2U);
    }
    // Five pauses fall in the window; each, and each OVER or ---- reading
    // of the current, breaks the line.
    EXPECT_GE(breaks(out.of(5, Quantity::Voltage)), 5);
    EXPECT_GT(breaks(out.of(5, Quantity::Current)), breaks(out.of(5, Quantity::Voltage)));
}

TEST(TraceDecimator, FollowsAClearedHistory) {
    record::History history;
    for (int i = 0; i < 500; ++i) history.append(makeCycle(i, {{1, 1.0f, 1.0f}}));
    TraceDecimator decimator(history);
    TraceSet out;
    decimator.decimate({kEpoch, kEpoch + 500}, 10, out);
    history.clear();
    for (int i = 0; i < 500; ++i) history.append(makeCycle(i, {{1, 2.0f, 1.0f}}));
    decimator.decimate({kEpoch, kEpoch + 500}, 10, out);
    const std::vector<double> values = finiteValues(out.of(1, Quantity::Current));
    ASSERT_FALSE(values.empty());
    for (double v : values) EXPECT_EQ(v, 2.0);
}

// Traces stand until the view or the history changes; a history cleared and
// filled again to the same count has changed too.
TEST(TraceDecimator, KnowsWhenItsLastTracesStillStand) {
    record::History history(1000);
    const auto fill = [&history](int n, double start) {
        for (int i = 0; i < n; ++i) history.append(makeCycle(start + i, {{1, 1.0f, 1.0f}}));
    };
    fill(500, 0);
    TraceDecimator decimator(history);
    TraceSet out;
    const trends::TimeWindow window{kEpoch, kEpoch + 500};
    decimator.decimate(window, 100, out);
    EXPECT_TRUE(decimator.upToDate(window, 100));
    EXPECT_FALSE(decimator.upToDate(window, 101)) << "another width";
    EXPECT_FALSE(decimator.upToDate({kEpoch + 1, kEpoch + 500}, 100)) << "another range";

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"a new cycle", [&] { fill(1, 500); }},
        {"the ring giving way", [&] { fill(600, 501); }},
        {"cleared and filled to the same count",
         [&] {
             const std::size_t n = history.size();
             history.clear();
             fill(static_cast<int>(n), 0.5);
         }},
    };
    for (const Change& c : changes) {
        decimator.decimate(window, 100, out);
        ASSERT_TRUE(decimator.upToDate(window, 100));
        c.apply();
        EXPECT_FALSE(decimator.upToDate(window, 100)) << c.what;
    }
}

// Columns narrower than a block: each sample of a whole block still gets
// its own column, time and value, and no break comes between them.
TEST(TraceDecimator, BlocksAcrossColumnEdgesKeepEachSample) {
    record::History history;
    for (int i = 0; i < 64 * 8; ++i) history.append(makeCycle(i, {{2, std::sin(i * 0.1f), 5.0f + i}}));
    TraceDecimator decimator(history);
    TraceSet out;
    decimator.decimate({kEpoch - 0.5, kEpoch + 64 * 8 - 0.5}, 64 * 8 * 3, out);
    const Trace& current = out.of(2, Quantity::Current);
    ASSERT_EQ(current.size(), history.size());
    for (std::size_t i = 0; i < history.size(); ++i) {
        EXPECT_DOUBLE_EQ(current[i].key, history.at(i).utcSeconds) << i;
        EXPECT_FLOAT_EQ(current[i].value, history.at(i).current[1]) << i;
    }
    EXPECT_EQ(breaks(out.of(2, Quantity::Voltage)), 0);
}

// A dense trace is a band of strokes from each column's min to its max;
// each column starts at the end nearer where the last one stopped, so no
// line runs back across the band between two columns.
TEST(TraceDecimator, DenseColumnsStartAtTheEndNearerTheLastPoint) {
    record::History history;
    // Ten samples a column, swinging over a band that climbs from column to column.
    for (int i = 0; i < 400; ++i) {
        const int band = i / 10;
        history.append(makeCycle(i, {{3, band + 5.0f * (i % 2), 1.0f}}));
    }
    TraceDecimator decimator(history);
    TraceSet out;
    decimator.decimate({kEpoch - 0.5, kEpoch + 399.5}, 40, out);
    const Trace& t = out.of(3, Quantity::Current);
    ASSERT_EQ(t.size(), 80U);
    for (std::size_t i = 2; i < t.size(); i += 2) {
        const double previous = t[i - 1].value;
        const std::size_t column = i / 2;
        EXPECT_LE(std::abs(t[i].value - previous), std::abs(t[i + 1].value - previous)) << "column " << column;
        EXPECT_EQ(std::min(t[i].value, t[i + 1].value), static_cast<double>(column)) << "column " << column;
        EXPECT_EQ(std::max(t[i].value, t[i + 1].value), column + 5.0) << "column " << column;
    }
}

TEST(TraceDecimator, EmptyHistoryOrWindowGivesNoPoints) {
    record::History history;
    TraceDecimator decimator(history);
    TraceSet out;
    decimator.decimate({kEpoch, kEpoch + 60}, 100, out);
    EXPECT_TRUE(out.of(1, Quantity::Current).empty());
    history.append(makeCycle(1, {{1, 1.0f, 1.0f}}));
    decimator.decimate({kEpoch + 5, kEpoch + 5}, 100, out);
    EXPECT_TRUE(out.of(1, Quantity::Current).empty());
}

}  // namespace
