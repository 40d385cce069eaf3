#pragma once

#include <array>
#include <cstdint>

#include "measure/circuits.h"
#include "record/cycle.h"

namespace record {

// n, min, max, mean and standard deviation of one quantity, by Welford's
// running method. Non-finite values (a readout's OVER or ----) are counted
// apart and kept out of every other figure.
struct Summary {
    uint64_t n = 0;
    uint64_t nonFinite = 0;
    double min = 0;
    double max = 0;
    double mean = 0;
    double stddev = 0;  // sample standard deviation (n - 1); 0 while n < 2
};

struct CircuitStatistics {
    Summary current;  // A
    Summary voltage;  // V
    double chargeAh = 0;          // trapezoid rule over acquiring time
    double energyWh = 0;          // of current x voltage, likewise
    double acquiringSeconds = 0;  // between consecutive cycles of one stretch
};

// Statistics per chosen circuit over a run. They begin with the first cycle of
// a run (a RESET starts a new run, so a new set) or after clear(), hold over a
// PAUSE and go on after START: the gap between two stretches is neither
// integrated nor counted as acquiring time.
class Statistics {
public:
    void add(const Cycle& cycle);
    void clear();

    // Whether circuit n (1..6) has been seen chosen since the last start.
    bool has(int circuit) const;
    CircuitStatistics circuit(int circuit) const;
    uint64_t cycles() const { return cycles_; }

private:
    // ... running sums chosen by the implementation
    uint64_t cycles_ = 0;
};

}  // namespace record
