#pragma once

#include <cstddef>
#include <string>

#include "record/calibration.h"
#include "record/csv_recorder.h"
#include "record/history.h"

namespace record {

// Writes the samples [first, last) of `history` to `path` as a recording of
// their own, in the format of CsvRecorder, with `calibration` in the header
// (samples do not carry theirs). Nothing is created for an empty span.
// False with `error` set when the span is empty or the file cannot be
// written; a file cut short holds whole rows only.
bool exportSamples(const std::string& path, ExistingFile existing, const RecordingInfo& info,
                   const Calibration& calibration, const History& history, std::size_t first, std::size_t last,
                   std::string& error);

}  // namespace record
