#include "trends/span_export.h"

#include "record/csv_export.h"
#include "record/history.h"

namespace trends {

SampleRange samplesIn(const record::History& history, TimeWindow window) {
    SampleRange range{history.lowerBound(window.from), history.lowerBound(window.to)};
    while (range.last < history.size() && history.at(range.last).utcSeconds <= window.to) ++range.last;
    if (range.last < range.first) range.last = range.first;
    return range;
}

bool exportSpan(const std::string& path, record::ExistingFile existing, const record::RecordingInfo& info,
                const record::History& history, const CalibrationTimeline& calibrations, TimeWindow window,
                std::string& error) {
    const SampleRange range = samplesIn(history, window);
    if (range.first >= range.last) {
        error = "There are no readings to export in this span.";
        return false;
    }
    if (calibrations.at(history.at(range.first).utcSeconds) == nullptr) {
        error = "The calibration of these readings is not known, so they cannot be exported.";
        return false;
    }
    const std::unique_ptr<record::CsvRecorder> recorder = record::CsvRecorder::create(path, info, existing, error);
    if (!recorder) return false;
    for (std::size_t i = range.first; i < range.last; ++i) {
        const record::Sample& sample = history.at(i);
        const bool written = (i == range.first || record::addRunChange(*recorder, history.at(i - 1), sample)) &&
                             recorder->add(sample, *calibrations.at(sample.utcSeconds));
        if (!written) {
            error = recorder->error();
            return false;
        }
    }
    return true;  // every row went out with its own write; the recorder closes the file
}

}  // namespace trends
