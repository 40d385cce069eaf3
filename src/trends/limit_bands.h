#pragma once

#include <vector>

#include "trends/trace_decimator.h"

namespace trends {

enum class Severity { Warning, Beyond };

// One shaded band of a circuit's limit table, in the quantity's unit; an open
// end is +/- infinity.
struct LimitBand {
    Quantity quantity;
    Severity severity;
    double low;
    double high;
};

// The warning and beyond-limit bands of circuit 1..6 as the readouts colour
// them; empty for any other number.
std::vector<LimitBand> limitBands(int circuit);

}  // namespace trends
