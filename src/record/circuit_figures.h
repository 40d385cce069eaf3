#pragma once

#include <cstdint>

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

// One quantity's running mean and sum of squared deviations (Welford), and
// the pairwise join of two of them (Chan et al.), so that figures of parts
// add up to those of the whole with the precision of the running method.
struct Moments {
    uint64_t n = 0;
    uint64_t nonFinite = 0;
    uint64_t missed = 0;
    double min = 0;
    double max = 0;
    double mean = 0;
    double m2 = 0;

    void add(double value, bool missing);
    void join(const Moments& other);
    Summary summary() const;
};

// One circuit's figures as cycles and the intervals between them are added:
// the one place that says what a value and an interval count for.
struct CircuitFigures {
    bool seen = false;
    Moments current;
    Moments voltage;
    double chargeAh = 0;
    double energyWh = 0;
    double acquiringSeconds = 0;

    void addLoad(const Load& load);
    // An interval between two cycles of one stretch in which the circuit was
    // chosen at both ends: acquiring time always, charge only when the
    // current at both ends is there and finite, energy only when the power
    // is (an OVER end leaves that quantity's interval out rather than making
    // the total infinite).
    void addInterval(const Load& before, const Load& after, double seconds);
    void join(const CircuitFigures& other);
    CircuitStatistics statistics() const;
};

}  // namespace record
