// The calibration-file reader on any bytes: it never crashes, and whatever it
// accepts is a calibration the panel can use (finite numbers, a gain from the
// list) that saves and loads back as itself.

#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "record/calibration_file.h"

namespace {

void checkUsable(const record::Calibration& c) {
    FUZZ_CHECK(core::isGain(c.gain));
    for (const auto* values : {&c.currentFactor, &c.voltageFactor, &c.currentOffset, &c.voltageOffset}) {
        for (float v : *values) FUZZ_CHECK(std::isfinite(v));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const record::CalibrationLoad load =
        record::parseCalibration(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!load.calibration) {
        FUZZ_CHECK(!load.error.empty());
        return 0;
    }
    FUZZ_CHECK(load.error.empty());
    checkUsable(*load.calibration);
    const record::CalibrationLoad again = record::parseCalibration(record::calibrationJson(*load.calibration));
    FUZZ_CHECK(again.calibration && *again.calibration == *load.calibration);
    return 0;
}
