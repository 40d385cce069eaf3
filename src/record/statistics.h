#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "measure/circuits.h"
#include "record/cycle.h"

namespace record {

// n, min, max, mean and standard deviation of one quantity, by Welford's
// running method. Non-finite values (a readout's OVER or ----) and missing
// values (a reply that failed) are counted apart and kept out of every
// other figure.
struct Summary {
    uint64_t n = 0;
    uint64_t nonFinite = 0;
    uint64_t missed = 0;
    double min = 0;
    double max = 0;
    double mean = 0;
    double stddev = 0;  // sample standard deviation (n - 1); 0 while n < 2
};

struct CircuitStatistics {
    Summary current;              // A
    Summary voltage;              // V
    double chargeAh = 0;          // trapezoid rule over acquiring time
    double energyWh = 0;          // of current x voltage, likewise
    double acquiringSeconds = 0;  // between consecutive cycles of one stretch
};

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
    // Welford's running mean and sum of squared deviations of one quantity.
    struct Running {
        uint64_t n = 0;
        uint64_t nonFinite = 0;
        uint64_t missed = 0;
        double min = 0;
        double max = 0;
        double mean = 0;
        double m2 = 0;

        void add(double value, bool missing);
        Summary summary() const;
    };
    struct PerCircuit {
        bool seen = false;
        Running current;
        Running voltage;
        double chargeAh = 0;
        double energyWh = 0;
        double acquiringSeconds = 0;
    };
    void integrate(const Cycle& cycle);

    std::array<PerCircuit, measure::kCircuitCount> circuits_{};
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
