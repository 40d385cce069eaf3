// The ring of samples: order, wrap-around, the time search and the sample
// taken from a cycle.
#include "record/history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "cycles.h"

namespace {

using record::History;
using record::Sample;
using recordtest::makeCycle;

Sample at(double utc) {
    Sample s;
    s.utcSeconds = utc;
    return s;
}

TEST(History, KeepsTheNewestInOrderWhenItWrapsAround) {
    History h(5);
    for (int i = 0; i < 12; ++i) h.append(at(i));
    ASSERT_EQ(h.size(), 5u);
    EXPECT_EQ(h.capacity(), 5u);
    EXPECT_EQ(h.appended(), 12u);
    for (std::size_t i = 0; i < h.size(); ++i) EXPECT_EQ(h.at(i).utcSeconds, 7.0 + static_cast<double>(i)) << i;
    EXPECT_EQ(h.newest().utcSeconds, 11.0);
}

TEST(History, ClearEmptiesAndCountsAfresh) {
    History h(3);
    for (int i = 0; i < 4; ++i) h.append(at(i));
    h.clear();
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(h.appended(), 0u);
    EXPECT_EQ(h.lowerBound(0), 0u);
    for (int i = 10; i < 14; ++i) h.append(at(i));
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h.at(0).utcSeconds, 11.0);
    EXPECT_EQ(h.newest().utcSeconds, 13.0);
}

TEST(History, RefusesNoCapacity) { EXPECT_THROW(History(0), std::invalid_argument); }

TEST(History, LowerBoundAcrossTheWrap) {
    History h(8);
    for (int i = 0; i < 13; ++i) h.append(at(10.0 * i));  // holds 50 .. 120, head mid-ring
    struct Case {
        double utc;
        std::size_t index;
    };
    const Case cases[] = {
        {-1, 0}, {50, 0}, {50.5, 1}, {60, 1}, {85, 4}, {110, 6}, {120, 7}, {120.1, 8}, {1e9, 8},
    };
    for (const Case& c : cases) EXPECT_EQ(h.lowerBound(c.utc), c.index) << c.utc;
    History empty(4);
    EXPECT_EQ(empty.lowerBound(5), 0u);
}

// A capacity that is no power of two: the ring never holds more memory than
// its capacity asks for, and keeps working once full.
TEST(History, GrowsToItsCapacityAndNoFurther) {
    History h(3000);
    for (int i = 0; i < 7001; ++i) h.append(at(i));
    EXPECT_EQ(h.size(), 3000u);
    EXPECT_EQ(h.at(0).utcSeconds, 4001.0);
    EXPECT_EQ(h.newest().utcSeconds, 7000.0);
    EXPECT_EQ(h.lowerBound(6000.5), 2000u);
}

TEST(History, SampleFromCycleKeepsTheChosenLoads) {
    record::Cycle c = makeCycle(1.5, {{2, 0.25f, 12.5f}, {6, -1.0f, INFINITY}}, 7, 0x10003);
    c.loads[0].current = 99;  // circuit 1 not chosen: not taken
    const Sample s = record::toSample(c);
    EXPECT_DOUBLE_EQ(s.utcSeconds, 1797162001.423 + 1.5);
    EXPECT_EQ(s.run, 7u);
    EXPECT_EQ(s.stretch, 3u);  // only the low bits: a change is what matters
    EXPECT_EQ(s.chosen, 0b100010);
    EXPECT_TRUE(s.isChosen(2));
    EXPECT_FALSE(s.isChosen(1));
    EXPECT_EQ(s.current[0], 0.0f);
    EXPECT_EQ(s.current[1], 0.25f);
    EXPECT_EQ(s.voltage[1], 12.5f);
    EXPECT_EQ(s.current[5], -1.0f);
    EXPECT_TRUE(std::isinf(s.voltage[5]));

    History h(2);
    h.append(c);
    EXPECT_EQ(h.newest().current[1], 0.25f);
}

}  // namespace
