#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "record/calibration.h"

namespace record {

// A calibration saved by "Save calibration...": small JSON, versioned.
//
//   {
//     "format": "currentsense-calibration",
//     "version": 1,
//     "gain": 10,
//     "circuits": [
//       {"circuit": 1, "currentFactor": 2, "voltageFactor": 25.87, "currentOffset": 0, "voltageOffset": 0},
//       ... one object for each of circuits 1 to 6
//     ]
//   }
//
// Numbers are written as the shortest text that reads back as the same
// Single (a negative zero as 0: it scales the same). Reading takes every number as it stands: it must be finite and
// round to a finite Single, "gain" must be one of the six gains, and each
// circuit must appear exactly once. Keys not named here are ignored.
constexpr std::string_view kCalibrationFormat = "currentsense-calibration";
constexpr int kCalibrationVersion = 1;
// Far more than a calibration needs; anything bigger is not one.
constexpr std::size_t kCalibrationFileLimit = std::size_t{64} * 1024;

std::string calibrationJson(const Calibration& calibration);

// Replaces `path` as a whole (written aside, then renamed), so a failed
// save leaves the old file as it was. False with `error` set on failure.
bool saveCalibration(const std::string& path, const Calibration& calibration, std::string& error);

// A calibration, or the reason there is none: a message that names the
// field at fault ("circuit 3 voltageOffset: 1e+39 is beyond the largest value
// a reading can hold (±3.4e38)"), circuits and entries counted from 1.
// Nothing is half loaded.
struct CalibrationLoad {
    std::optional<Calibration> calibration;
    std::string error;
};
CalibrationLoad parseCalibration(std::string_view bytes);
CalibrationLoad loadCalibration(const std::string& path);

}  // namespace record
