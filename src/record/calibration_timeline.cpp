/*
 * Keeps calibrations in time order, one entry per change, and finds the one in force at a time by
 * binary search over the start times. note must be called with non-decreasing times for the search
 * to hold.
 */
#include "record/calibration_timeline.h"

#include <algorithm>

namespace record {

void CalibrationTimeline::note(double utcSeconds, const Calibration& calibration) {
    // A calibration equal to the latest one adds nothing, so a long unchanged run costs one entry.
    if (!entries_.empty() && entries_.back().calibration == calibration) return;
    entries_.push_back({utcSeconds, calibration});
}

const Calibration* CalibrationTimeline::at(double utcSeconds) const {
    if (entries_.empty()) return nullptr;
    // The first entry that begins after the time; the one before it is in force.
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), utcSeconds,
                                        [](double t, const Entry& e) { return t < e.since; });
    // A time before the first entry gets the first calibration.
    return after == entries_.begin() ? &entries_.front().calibration : &std::prev(after)->calibration;
}

void CalibrationTimeline::forgetBefore(double utcSeconds) {
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), utcSeconds,
                                        [](double t, const Entry& e) { return t < e.since; });
    // Example: entries at 10, 20 and 30 and forgetBefore(25): two entries precede 30, and only the
    // one at 10 is erased, keeping 20, in force at 25.
    if (after - entries_.begin() > 1) entries_.erase(entries_.begin(), std::prev(after));
}

}  // namespace record
