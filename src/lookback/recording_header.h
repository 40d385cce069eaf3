#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lookback/recording.h"
#include "record/calibration.h"

// The "#" lines of a recording that carry values: the header block's and
// those of a calibration or circuit change among the rows.
namespace lookback {

// "key: value" of a "#" line (without "# "); nothing when the line is not one.
std::optional<std::string_view> headerValue(std::string_view line, std::string_view key);

// "Gain: 25" or "circuit 3: currentFactor=2 voltageFactor=25.87
// currentOffset=0 voltageOffset=0" applied to `calibration`; false when the
// line is neither or a number in it does not read.
bool applyCalibrationLine(std::string_view line, record::Calibration& calibration);

// Whether `line` is a calibration line at all (it may still fail to read).
bool isCalibrationLine(std::string_view line);

// The circuits of "circuits chosen from T: 1,3 (recorded: ...)" (bit n-1:
// circuit n); nothing when the line does not read so.
std::optional<uint8_t> chosenCircuits(std::string_view line);

// What a "#" line among the rows says, by its first words.
Mark::Kind markKind(std::string_view line);

// The circuits of the column line "time_utc,elapsed_s,I1_A,V1_V,I3_A,V3_V":
// the two times, then a current and a voltage column per circuit in rising
// order. Nothing when it is not of that form.
std::optional<uint8_t> recordedCircuits(std::string_view columnLine);

}  // namespace lookback
