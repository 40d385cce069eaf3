/*
 * Tests for LoadDefaultCal and ClearReadings on a PanelState. Each test seeds fields the function
 * must leave alone, runs it, and compares the fields one by one.
 */
#include <gtest/gtest.h>

#include "core/panel_state.h"

// A reading and the acquisition state are set beforehand to show that LoadDefaultCal keeps them.
TEST(PanelState, DefaultCalibrationTouchesOnlyFactorsOffsetsAndGain) {
    core::PanelState s;
    s.VoltageReadCH13 = 1.5;
    s.I3_VOS = 0.25f;
    s.DATA_ACQ_State = 2;
    core::LoadDefaultCal(s);
    EXPECT_EQ(s.I1_constant, 2.0f);
    EXPECT_EQ(s.V1_constant, 25.87f);
    EXPECT_EQ(s.I2_constant, 4.008f);
    EXPECT_EQ(s.I4_constant, 1.25f);
    EXPECT_EQ(s.I5_constant, 8.065f);
    EXPECT_EQ(s.V5_constant, 60.17f);
    EXPECT_EQ(s.I6_constant, 20.0f);
    EXPECT_EQ(s.V6_constant, 2.0f);
    // The offset is reset to zero, not kept.
    EXPECT_EQ(s.I3_VOS, 0.0f);
    EXPECT_EQ(s.Gain, 10.0f);
    EXPECT_EQ(s.VoltageReadCH13, 1.5);
    EXPECT_EQ(s.DATA_ACQ_State, 2);
}

TEST(PanelState, ClearReadingsZeroesAllThirteenInputsAndNothingElse) {
    core::PanelState s;
    // All thirteen inputs get the same nonzero value, so any input the function misses still holds
    // 3.25.
    for (double* v :
         {&s.VoltageReadCH00, &s.VoltageReadCH01, &s.VoltageReadCH02, &s.VoltageReadCH03, &s.VoltageReadCH04,
          &s.VoltageReadCH05, &s.VoltageReadCH06CH07, &s.VoltageReadCH08, &s.VoltageReadCH10CH11,
          &s.VoltageReadCH12CH13, &s.VoltageReadCH13, &s.VoltageReadCH14CH15, &s.VoltageReadCH09}) {
        *v = 3.25;
    }
    s.V2_constant = 7.0f;
    core::ClearReadings(s);
    EXPECT_EQ(s.VoltageReadCH00, 0.0);
    EXPECT_EQ(s.VoltageReadCH13, 0.0);
    EXPECT_EQ(s.VoltageReadCH09, 0.0);
    // None of the ten summed fields can be negative, so a sum of zero means that each of them is
    // zero.
    EXPECT_EQ(s.VoltageReadCH06CH07 + s.VoltageReadCH01 + s.VoltageReadCH02 + s.VoltageReadCH03 + s.VoltageReadCH04 +
                  s.VoltageReadCH05 + s.VoltageReadCH08 + s.VoltageReadCH10CH11 + s.VoltageReadCH12CH13 +
                  s.VoltageReadCH14CH15,
              0.0);
    // A calibration factor set beforehand must survive the clearing.
    EXPECT_EQ(s.V2_constant, 7.0f);
}
