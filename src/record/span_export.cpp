/*
 * Writes a span of history as a standalone recording. exportSamples checks the span and the
 * calibration, creates the file, then writes each sample's row, preceding it with the run-change
 * lines that addRunChange derives from comparing the sample with the one before.
 */
#include "record/span_export.h"

#include <algorithm>

#include "record/csv_text.h"

namespace record {

std::optional<RunEvent> runChangeBetween(const Sample& before, const Sample& after) {
    // Run is checked first, so a new run wins even if the stretch also changed.
    if (after.run != before.run) return RunEvent::NewRun;
    if (after.stretch != before.stretch) return RunEvent::Started;
    return std::nullopt;
}

bool addRunChange(CsvRecorder& recorder, const Sample& before, const Sample& after) {
    const std::optional<RunEvent> change = runChangeBetween(before, after);
    if (!change) return true;
    // Every change, a new run included, writes "paused" first; the && skips the second line once a
    // write fails.
    return recorder.addRunEvent(RunEvent::Paused, utcMilliseconds(before.utcSeconds)) &&
           recorder.addRunEvent(*change, utcMilliseconds(after.utcSeconds));
}

bool exportSamples(const std::string& path, ExistingFile existing, const RecordingInfo& info, const History& history,
                   const CalibrationTimeline& calibrations, std::size_t first, std::size_t last, std::string& error) {
    // `last` is exclusive and clamped, so an empty span or a `first` past the end is refused
    // before any file is created.
    last = std::min(last, history.size());
    if (first >= last) {
        error = "There are no readings to export in this span.";
        return false;
    }
    // Checked before the file is created, so an unknown calibration leaves no file behind.
    if (calibrations.at(history.at(first).utcSeconds) == nullptr) {
        error = "The calibration of these readings is not known, so they cannot be exported.";
        return false;
    }
    const std::unique_ptr<CsvRecorder> recorder = CsvRecorder::create(path, info, existing, error);
    if (!recorder) return false;
    for (std::size_t i = first; i < last; ++i) {
        // The first exported row gets no run-change lines, as it has no exported sample before it.
        const bool written = (i == first || addRunChange(*recorder, history.at(i - 1), history.at(i))) &&
                             recorder->add(history.at(i), *calibrations.at(history.at(i).utcSeconds));
        if (!written) {
            error = recorder->error();
            return false;
        }
    }
    return true;
}

}  // namespace record
