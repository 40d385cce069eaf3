#pragma once

// Cycles for the Trends tests: loads given directly, or computed from a panel
// state by the readouts' own formulas.

#include <chrono>
#include <initializer_list>

#include "core/panel_state.h"
#include "measure/circuits.h"
#include "record/cycle.h"
#include "record/cycle_assembler.h"

namespace trendstest {

// 2026-12-13T11:40:01Z: any fixed instant will do.
constexpr double kEpoch = 1797162001.0;

struct CircuitLoad {
    int circuit;
    float current;
    float voltage;
};

inline record::Cycle emptyCycle(double seconds, uint32_t run, uint32_t stretch) {
    record::Cycle c;
    const auto utc = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(kEpoch + seconds));
    c.utc = std::chrono::system_clock::time_point(utc);
    c.steady = std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
    c.run = run;
    c.stretch = stretch;
    core::PanelState fresh;
    core::LoadDefaultCal(fresh);
    c.calibration = record::Calibration::fromPanel(fresh);
    return c;
}

// A cycle `seconds` after kEpoch with the given loads of chosen circuits.
inline record::Cycle makeCycle(double seconds, std::initializer_list<CircuitLoad> loads, uint32_t run = 1,
                               uint32_t stretch = 1) {
    record::Cycle c = emptyCycle(seconds, run, stretch);
    for (const CircuitLoad& l : loads) {
        c.chosen = static_cast<uint8_t>(c.chosen | (1U << (l.circuit - 1)));
        c.loads[static_cast<std::size_t>(l.circuit - 1)] = {l.current, l.voltage, measure::kGreen, measure::kGreen};
    }
    return c;
}

// A cycle as the collect path makes it: the readouts' formulas on the panel
// state, for the circuits in `chosen` (bit n-1: circuit n).
inline record::Cycle readoutCycle(double seconds, const core::PanelState& s, uint8_t chosen, uint32_t run = 1,
                                  uint32_t stretch = 1) {
    record::Cycle c = emptyCycle(seconds, run, stretch);
    c.chosen = chosen;
    c.calibration = record::Calibration::fromPanel(s);
    c.loads = record::loadsOf(s, chosen);
    return c;
}

}  // namespace trendstest
