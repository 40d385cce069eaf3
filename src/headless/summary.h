#pragma once

#include <cstdint>
#include <string>

#include "record/statistics.h"

namespace headless {

// What a recording held, for the end of a run.
struct RecordingFigures {
    uint64_t rows = 0;
    std::string fileName;  // "standard output" for "-"
    double seconds = 0;    // elapsed_s of the last row
};

// The summary the logger prints on its way out: a line on the recording,
// then per circuit chosen (bit n-1 of `circuits`) n, min, mean, max and σ of
// its current and voltage, its charge and energy. Numbers with the point as
// decimal separator whatever the locale.
std::string summaryText(const record::Statistics& statistics, uint8_t circuits, const RecordingFigures& recording);

}  // namespace headless
