/*
 * Writes a span of history samples through CsvRecorder as a recording of its own, with one
 * calibration for the header, and reports the first failure.
 */
#include "record/csv_export.h"

#include <algorithm>

namespace record {

bool exportSamples(const std::string& path, ExistingFile existing, const RecordingInfo& info,
                   const Calibration& calibration, const History& history, std::size_t first, std::size_t last,
                   std::string& error) {
    // `last` is clamped to the history size; an empty span is refused before any file is created.
    last = std::min(last, history.size());
    if (first >= last) {
        error = "There are no readings to export in this span.";
        return false;
    }
    const std::unique_ptr<CsvRecorder> recorder = CsvRecorder::create(path, info, existing, error);
    if (!recorder) return false;
    for (std::size_t i = first; i < last; ++i) {
        // Stops at the first row that fails; rows already added stay in the file.
        if (!recorder->add(history.at(i), calibration)) {
            error = recorder->error();
            return false;
        }
    }
    return true;
}

}  // namespace record
