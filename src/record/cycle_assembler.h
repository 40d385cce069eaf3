#pragma once

#include <cstdint>
#include <optional>

#include "core/panel_state.h"
#include "record/cycle.h"

namespace record {

// The load current and voltage of each chosen circuit (bit n-1 of `chosen`:
// circuit n) as the readouts compute them, with their colours; zero elsewhere.
// A value whose formula reads an input outside `freshInputs` (bit k: step k's
// input) is marked missing.
std::array<Load, measure::kCircuitCount> loadsOf(const core::PanelState& s, uint8_t chosen,
                                                 uint16_t freshInputs = kAllInputs);

// The readouts of the chosen circuits (bit n-1 of `chosen`: circuit n) from
// the stored inputs, with the circuit table's formulas, calibration and
// limits, stamped with the present time.
Cycle makeCycle(const core::PanelState& s, uint8_t chosen, uint32_t run, uint32_t stretch,
                uint16_t freshInputs = kAllInputs);

// Turns the collect steps of a run into cycles: one whenever all thirteen
// inputs have been read since the stretch began or the last cycle, so a cycle
// never mixes readings from before and after a PAUSE.
class CycleAssembler {
public:
    // At START. `newRun`: the first START after a RESET (or ever).
    void beginStretch(uint8_t chosen, bool newRun);
    // After the collect step stored the reading of `step` (0..12). `fresh`:
    // the step's reply was good. `firstOfWorker`: the first reply of a worker,
    // which carries the conversion selected before the worker began and so
    // is no step of a cycle at all.
    std::optional<Cycle> stepStored(int step, const core::PanelState& s, bool fresh = true, bool firstOfWorker = false);

    uint32_t run() const { return run_; }
    uint32_t stretch() const { return stretch_; }

private:
    uint16_t read_ = 0;
    uint16_t fresh_ = 0;
    uint8_t chosen_ = 0;
    uint32_t run_ = 0;
    uint32_t stretch_ = 0;
};

}  // namespace record
