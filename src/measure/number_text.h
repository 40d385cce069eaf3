#pragma once

#include <string>

namespace measure {

// The two fixed-decimal readout patterns, " 0.00" and " 0.000".
enum class Pattern { TwoDecimals, ThreeDecimals };
enum class Unit { Amperes, Volts };

// A readout text: a space, the value with the pattern's decimals (at least one
// integer digit, no grouping, point as separator), two spaces and A or V.
// E.g. (1.5f, ThreeDecimals, Amperes) -> " 1.500  A".
//
// Details the pattern alone does not settle:
// - Minus sign: after the leading space, before the digits: " -1.50  A".
// - Negative zero: a value that rounds to zero in the pattern's decimals shows
//   without a minus sign (-0.004f -> " 0.00  A", -0.0f -> " 0.00  A").
// - Halfway: the float's exact binary value is rounded half away from zero
//   (0.125f -> " 0.13", -0.125f -> " -0.13"); 1.005f lies just below 1.005
//   and gives " 1.00".
// - Separator: always the point, whatever the process locale (the text is
//   built without printf, so a QApplication that sets LC_NUMERIC from the
//   environment cannot turn it into a comma).
// - Beyond the range of a Single (only extreme calibration factors get
//   there): +infinity shows " OVER  A", -infinity " -OVER  A" and a NaN
//   " ----  A" (same for V). Every finite float keeps all its integer digits.
std::string numberText(float value, Pattern pattern, Unit unit);

}  // namespace measure
