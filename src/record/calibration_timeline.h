#pragma once

#include <vector>

#include "record/calibration.h"

namespace record {

// Which calibration the loads were computed with, over time. History samples
// do not carry it, but an exported span names it in its header and notes a
// change where one happened, like a recording does.
class CalibrationTimeline {
public:
    // The calibration of a cycle at `utcSeconds` (cycles come in time order);
    // only changes are kept.
    void note(double utcSeconds, const Calibration& calibration);
    // The calibration in force at `utcSeconds`: the last one noted at or
    // before it, else the first one noted. Null before any was noted.
    const Calibration* at(double utcSeconds) const;
    // Forgets changes before `utcSeconds` except the one still in force then.
    void forgetBefore(double utcSeconds);

    std::size_t changes() const { return entries_.size(); }

private:
    struct Entry {
        double since;
        Calibration calibration;
    };
    std::vector<Entry> entries_;
};

}  // namespace record
