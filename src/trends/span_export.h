#pragma once

#include <string>

#include "record/calibration_timeline.h"
#include "record/csv_recorder.h"
#include "trends/trace_decimator.h"

namespace record {
class History;
}

namespace trends {

// The history samples whose time lies in `window` (both ends included), as
// indices [first, last).
struct SampleRange {
    std::size_t first = 0;
    std::size_t last = 0;
};
SampleRange samplesIn(const record::History& history, TimeWindow window);

// Writes the samples of `window` to `path` as a recording of their own, in
// the recording format, each row with the calibration that was in force for
// it. False with `error` set when the span holds no sample, no calibration
// is known, or the file cannot be written; a file cut short holds whole rows.
bool exportSpan(const std::string& path, record::ExistingFile existing, const record::RecordingInfo& info,
                const record::History& history, const record::CalibrationTimeline& calibrations, TimeWindow window,
                std::string& error);

}  // namespace trends
