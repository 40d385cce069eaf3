#pragma once

// Cycles as the collect path computes them on the simulated board: the
// model's loads become converter inputs, the converter's codes (with their
// few codes of noise) become volts, and the readouts' formulas turn those
// into load currents and voltages with the factory calibration.

#include <chrono>
#include <cstdint>

#include "core/panel_state.h"
#include "link/sim/board_model.h"
#include "measure/circuits.h"
#include "measure/reading_code.h"
#include "record/cycle.h"
#include "record/cycle_assembler.h"

namespace bench {

class ModelFeed {
public:
    // Cycle times count from `startUtc` (seconds since 1970).
    explicit ModelFeed(double startUtc) : startUtc_(startUtc) { core::LoadDefaultCal(state_); }

    record::Cycle cycleAt(double seconds, uint32_t run, uint32_t stretch, uint8_t chosen = 0x3F) {
        storeInputs(seconds);
        record::Cycle c;
        c.utc = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(startUtc_ + seconds)));
        c.steady = std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
        c.run = run;
        c.stretch = stretch;
        c.chosen = chosen;
        c.calibration = record::Calibration::fromPanel(state_);
        c.loads = record::loadsOf(state_, chosen);
        return c;
    }

private:
    double read(double volts) { return measure::codeToVolts(model_.codeFor(volts)); }

    void storeInputs(double seconds) {
        const auto in = model_.inputsFor(boardlink::sim::BoardModel::loadsAt(seconds));
        core::PanelState& s = state_;
        s.VoltageReadCH00 = read(in[0]);
        s.VoltageReadCH01 = read(in[1]);
        s.VoltageReadCH02 = read(in[2]);
        s.VoltageReadCH03 = read(in[3]);
        s.VoltageReadCH04 = read(in[4]);
        s.VoltageReadCH05 = read(in[5]);
        s.VoltageReadCH06CH07 = read(in[6] - in[7]);
        s.VoltageReadCH08 = read(in[8]);
        s.VoltageReadCH09 = read(in[9]);
        s.VoltageReadCH10CH11 = read(in[10] - in[11]);
        s.VoltageReadCH12CH13 = read(in[12] - in[13]);
        s.VoltageReadCH13 = read(in[13]);
        s.VoltageReadCH14CH15 = read(in[14] - in[15]);
    }

    double startUtc_;
    boardlink::sim::BoardModel model_;
    core::PanelState state_;
};

}  // namespace bench
