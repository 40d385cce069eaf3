#pragma once

#include <cstdint>
#include <string>

#include "record/session.h"
#include "record/statistics.h"

namespace headless {

// The summary the logger prints on its way out: a line on the recording
// (over all its files when it rotated, and the last of them),
// then per circuit chosen (bit n-1 of `circuits`) n, min, mean, max and σ of
// its current and voltage, its charge and energy. Numbers with the point as
// decimal separator whatever the locale.
std::string summaryText(const record::Statistics& statistics, uint8_t circuits,
                        const record::RecordingFigures& recording);

}  // namespace headless
