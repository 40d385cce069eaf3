#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/calibration.h"
#include "record/csv_recorder.h"
#include "record/history.h"

namespace alarms {

// "<recording without .csv>-<name>-<UTC time>.csv" beside the recording, the
// name's characters other than letters, digits, '-' and '_' written as '_':
// "run-overcurrent_1-20261213T114001.423Z.csv". Without a recording file
// (none, or standard output) the capture goes to the current folder as
// "capture-<name>-<time>.csv".
std::string captureFileName(const std::string& recording, const std::string& ruleName, int64_t utcMs);

// The cycles around an event, taken by value so that it can be written on
// another thread while the run goes on.
struct Capture {
    std::string path;
    std::string ruleName;
    std::vector<record::Sample> samples;
    // The event's own cycle among the samples, and the "#" line that
    // follows its row (as in the recording).
    std::size_t eventIndex = 0;
    std::string eventNote;
    record::Calibration calibration;
    record::RecordingInfo info;
};

// Writes the capture in the recording format, refusing to replace a file,
// with the event's line after its row.
// Empty on success, else the reason.
std::string writeCapture(const Capture& capture);

}  // namespace alarms
