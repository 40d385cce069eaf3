/*
 * Tests a timeline of calibrations kept by time. note keeps a calibration only when it differs
 * from the last one kept. at gives the latest change at or before a time, the first change for
 * earlier times, and null while nothing is noted. forgetBefore drops older changes but keeps the
 * one still in force.
 */
#include "record/calibration_timeline.h"

#include <gtest/gtest.h>

namespace {

record::Calibration withGain(float gain) {
    record::Calibration c;
    c.gain = gain;
    return c;
}

TEST(CalibrationTimeline, GivesTheCalibrationInForceAtEachTime) {
    record::CalibrationTimeline timeline;
    EXPECT_EQ(timeline.at(5), nullptr);
    timeline.note(10, withGain(10));
    timeline.note(11, withGain(10));  // no change: not kept
    timeline.note(20, withGain(25));
    timeline.note(30, withGain(50));
    EXPECT_EQ(timeline.changes(), 3U);
    const std::pair<double, float> cases[] = {{0, 10}, {10, 10}, {19.9, 10}, {20, 25}, {29, 25}, {30, 50}, {99, 50}};
    for (const auto& [t, gain] : cases) EXPECT_EQ(timeline.at(t)->gain, gain) << t;

    timeline.forgetBefore(25);  // the one of 20 is still in force at 25
    EXPECT_EQ(timeline.changes(), 2U);
    EXPECT_EQ(timeline.at(25)->gain, 25);
    timeline.forgetBefore(1000);
    EXPECT_EQ(timeline.changes(), 1U);
    EXPECT_EQ(timeline.at(0)->gain, 50);
}

}  // namespace
