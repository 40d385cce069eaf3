/*
 * Turns the panel's stored inputs into Cycle values. loadsOf computes each chosen circuit's
 * current, voltage, colours and missing flags, and makeCycle stamps them with both clocks, the
 * thirteen input volts and the calibration. CycleAssembler keeps a bitmask of the steps stored
 * since beginStretch or the last cycle, and stepStored hands out a Cycle once every bit of
 * kAllInputs is set. beginStretch must come first: until it runs, run_ is 0 and stepStored returns
 * nothing.
 */
#include "record/cycle_assembler.h"

#include "measure/circuits.h"
#include "measure/reading_code.h"

namespace record {

std::array<Load, measure::kCircuitCount> loadsOf(const core::PanelState& s, uint8_t chosen, uint16_t freshInputs) {
    std::array<Load, measure::kCircuitCount> loads{};
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (((chosen >> (n - 1)) & 1U) == 0) continue;
        const measure::Circuit& circuit = measure::kCircuits[n - 1];
        Load& load = loads[static_cast<std::size_t>(n - 1)];
        load.current = measure::loadCurrent(n, s);
        load.voltage = measure::loadVoltage(n, s);
        load.currentColour = measure::chooseColour(load.current, circuit.currentLimits);
        load.voltageColour = measure::chooseColour(load.voltage, circuit.voltageLimits);
        // Missing when any step the formula reads lies outside freshInputs: steps 0b0101 with
        // fresh lacking bit 2 leave 0b0100, so the current is missing.
        load.currentMissing = (measure::currentInputSteps(n) & ~freshInputs) != 0;
        load.voltageMissing = (measure::voltageInputSteps(n) & ~freshInputs) != 0;
    }
    return loads;
}

Cycle makeCycle(const core::PanelState& s, uint8_t chosen, uint32_t run, uint32_t stretch, uint16_t freshInputs) {
    Cycle c;
    c.utc = std::chrono::system_clock::now();
    c.steady = std::chrono::steady_clock::now();
    c.run = run;
    c.stretch = stretch;
    c.chosen = chosen;
    for (int step = 0; step < core::kInputCount; ++step) {
        c.inputs[static_cast<std::size_t>(step)] = s.*measure::kStepInput[step];
    }
    c.freshInputs = freshInputs;
    c.loads = loadsOf(s, chosen, freshInputs);
    c.calibration = Calibration::fromPanel(s);
    return c;
}

void CycleAssembler::beginStretch(uint8_t chosen, bool newRun) {
    // run_ == 0 also starts run 1 on a first START that is not flagged as a new run.
    if (newRun || run_ == 0) ++run_;
    ++stretch_;
    chosen_ = chosen;
    // Dropping the partial mask means a cycle never mixes readings from before and after a PAUSE.
    read_ = 0;
    fresh_ = 0;
}

std::optional<Cycle> CycleAssembler::stepStored(int step, const core::PanelState& s, bool fresh, bool firstOfWorker) {
    // The first reply of a worker is left out before its bit is set, so it never counts towards a
    // cycle.
    if (step < 0 || step >= core::kInputCount || run_ == 0 || firstOfWorker) return std::nullopt;
    const auto bit = static_cast<uint16_t>(1U << step);
    read_ = static_cast<uint16_t>(read_ | bit);
    // A step read twice within one cycle keeps the freshness of its latest reply.
    fresh_ = static_cast<uint16_t>(fresh ? (fresh_ | bit) : (fresh_ & ~bit));
    if (read_ != kAllInputs) return std::nullopt;
    Cycle cycle = makeCycle(s, chosen_, run_, stretch_, fresh_);
    read_ = 0;
    fresh_ = 0;
    return cycle;
}

}  // namespace record
