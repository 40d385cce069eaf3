#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "record/calibration_timeline.h"
#include "record/csv_recorder.h"
#include "record/history.h"

namespace record {

// The run's change between two consecutive samples of history: none, a new
// stretch (a PAUSE gap) or a new run.
std::optional<RunEvent> runChangeBetween(const Sample& before, const Sample& after);

// Writes the "#" lines for a run change between two samples being exported
// one after the other. History keeps no times of the changes themselves: the
// "paused" line carries the time of the sample before the gap, "started" or
// "new run" that of the sample after it. False when the write failed.
bool addRunChange(CsvRecorder& recorder, const Sample& before, const Sample& after);

// Writes the samples [first, last) of `history` to `path` as a recording of
// their own, in the format of CsvRecorder, each row with the calibration
// `calibrations` says was in force for it (samples do not carry theirs), with
// "#" lines where the run paused or a new one began. Nothing is created for
// an empty span. False with `error` set when the span is empty, no
// calibration is known, or the file cannot be written; a file cut short
// holds whole rows only.
bool exportSamples(const std::string& path, ExistingFile existing, const RecordingInfo& info, const History& history,
                   const CalibrationTimeline& calibrations, std::size_t first, std::size_t last, std::string& error);

}  // namespace record
