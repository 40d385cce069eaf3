#pragma once

// Checks that every one of the thirteen input voltages holds the conversion
// of its own channel, as the noiseless board model gives it at `seconds`.

#include <gtest/gtest.h>

#include "core/panel_state.h"
#include "link/sim/board_model.h"
#include "measure/reading_code.h"

inline void expectInputsMatchModel(const core::PanelState& s, double seconds) {
    using boardlink::sim::BoardModel;
    const auto in = BoardModel().inputsFor(BoardModel::loadsAt(seconds));
    const auto volts = [](double v) { return measure::codeToVolts(BoardModel::exactCode(v)); };
    EXPECT_DOUBLE_EQ(s.VoltageReadCH00, volts(in[0]));
    EXPECT_DOUBLE_EQ(s.VoltageReadCH01, volts(in[1]));
    EXPECT_DOUBLE_EQ(s.VoltageReadCH02, volts(in[2]));
    EXPECT_DOUBLE_EQ(s.VoltageReadCH03, volts(in[3]));
    EXPECT_DOUBLE_EQ(s.VoltageReadCH04, volts(in[4]));
    EXPECT_DOUBLE_EQ(s.VoltageReadCH05, volts(in[5]));
    EXPECT_DOUBLE_EQ(s.VoltageReadCH06CH07, volts(in[6] - in[7]));
    EXPECT_DOUBLE_EQ(s.VoltageReadCH08, volts(in[8]));
    EXPECT_DOUBLE_EQ(s.VoltageReadCH09, volts(in[9]));
    EXPECT_DOUBLE_EQ(s.VoltageReadCH10CH11, volts(in[10] - in[11]));
    EXPECT_DOUBLE_EQ(s.VoltageReadCH12CH13, volts(in[12] - in[13]));
    EXPECT_DOUBLE_EQ(s.VoltageReadCH13, volts(in[13]));
    EXPECT_DOUBLE_EQ(s.VoltageReadCH14CH15, volts(in[14] - in[15]));
}
