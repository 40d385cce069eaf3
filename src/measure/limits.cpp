#include "measure/limits.h"

#include <cmath>

namespace measure {

uint32_t chooseColour(float value, const Limits& limits) {
    // NaN fails every comparison below and would fall through to green; a
    // value nobody can classify is shown as out of limits instead.
    if (std::isnan(value)) return kRed;
    if (value < limits.redBelow || value > limits.redAbove) return kRed;
    for (const Band& band : limits.yellow) {
        if (band.low < value && value < band.high) return kYellow;
    }
    return kGreen;
}

}  // namespace measure
