/*
 * Turns a time window into a range of history indices and hands that range to the recording
 * exporter.
 */
#include "trends/span_export.h"

#include "record/history.h"
#include "record/span_export.h"

namespace trends {

SampleRange samplesIn(const record::History& history, TimeWindow window) {
    // Both ends start at their lower bounds; last then steps past every sample at or before
    // window.to, so samples exactly at the end are included.
    SampleRange range{history.lowerBound(window.from), history.lowerBound(window.to)};
    while (range.last < history.size() && history.at(range.last).utcSeconds <= window.to) ++range.last;
    // A window whose end lies before its start gives an empty range at first.
    if (range.last < range.first) range.last = range.first;
    return range;
}

bool exportSpan(const std::string& path, record::ExistingFile existing, const record::RecordingInfo& info,
                const record::History& history, const record::CalibrationTimeline& calibrations, TimeWindow window,
                std::string& error) {
    const SampleRange range = samplesIn(history, window);
    return record::exportSamples(path, existing, info, history, calibrations, range.first, range.last, error);
}

}  // namespace trends
