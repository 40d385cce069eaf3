#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "measure/circuits.h"
#include "record/circuit_figures.h"
#include "record/cycle.h"

namespace record {

// Statistics per chosen circuit over a run. They begin with the first cycle of
// a run (a RESET starts a new run, so a new set) or after clear(), hold over a
// PAUSE and go on after START: the gap between two stretches is neither
// integrated nor counted as acquiring time.
//
// An interval between two cycles of one stretch counts as acquiring time for
// every circuit chosen in both. It adds charge only when the current at both
// ends is finite, and energy only when the power (current x voltage) at both
// ends is finite: an OVER end leaves that quantity's interval out rather than
// making the total infinite.
class Statistics {
public:
    void add(const Cycle& cycle);
    void clear();

    // Whether circuit n (1..6) has been seen chosen since the last start.
    bool has(int circuit) const;
    CircuitStatistics circuit(int circuit) const;
    uint64_t cycles() const { return cycles_; }

private:
    void integrate(const Cycle& cycle);

    std::array<CircuitFigures, measure::kCircuitCount> circuits_{};
    // The cycle before, for the trapezoid between it and the next.
    bool havePrevious_ = false;
    uint32_t run_ = 0;
    uint32_t stretch_ = 0;
    uint8_t previousChosen_ = 0;
    std::chrono::steady_clock::time_point previousSteady_{};
    std::array<Load, measure::kCircuitCount> previousLoads_{};
    uint64_t cycles_ = 0;
};

}  // namespace record
