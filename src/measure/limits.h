#pragma once

#include <cstdint>

namespace measure {

// Text colours of the readouts, 0x00BBGGRR.
constexpr uint32_t kRed = 255;
constexpr uint32_t kYellow = 65535;
constexpr uint32_t kGreen = 65280;

// One column of the limit table. Every comparison is strict and done in
// single precision. A band with low >= high never matches; a red bound that is
// absent is +/- infinity.
struct Band {
    float low;
    float high;
};
struct Limits {
    float redBelow;  // red when value < redBelow (-inf: no lower limit)
    float redAbove;  // red when value > redAbove (+inf: no upper limit)
    Band yellow[2];  // yellow when low < value < high
};

// Red beats yellow beats green. A value exactly on a limit or band edge is
// green. Infinities compare like any other value (+inf is red only where an
// upper limit exists). A NaN, which no limit can classify, is red (it needs
// a Gain of 0, which the panel never sets).
uint32_t chooseColour(float value, const Limits& limits);

}  // namespace measure
