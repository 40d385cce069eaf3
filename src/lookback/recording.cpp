/*
 * Rebuilds rows of a column-stored recording. fillCycle turns one row into a cycle, calibrationAt
 * looks up the calibration in force at a row, and bytesHeld adds up the capacities of the vectors.
 * calibrationAt expects `calibrations` to be sorted by starting row.
 */
#include "lookback/recording.h"

#include <algorithm>
#include <cmath>

namespace lookback {

uint8_t Recording::circuits() const {
    uint8_t bits = 0;
    for (const RecordingFile& file : files) bits = static_cast<uint8_t>(bits | file.recorded);
    return bits;
}

record::Cycle Recording::cycle(std::size_t row) const {
    record::Cycle c;
    fillCycle(row, c);
    return c;
}

void Recording::fillCycle(std::size_t row, record::Cycle& c) const {
    c.utc = std::chrono::system_clock::time_point(std::chrono::milliseconds(utcMs[row]));
    c.steady = std::chrono::steady_clock::time_point(
        std::chrono::nanoseconds(static_cast<int64_t>(std::llround(seconds[row] * 1e9))));
    c.run = 1;
    c.stretch = stretch[row];
    c.chosen = chosen[row];
    for (std::size_t i = 0; i < c.loads.size(); ++i) {
        // A circuit without columns is left as the cycle already had it.
        if (current[i].empty()) continue;
        record::Load& load = c.loads[i];
        load.current = current[i][row];
        load.voltage = voltage[i][row];
        // For circuit 2 (i = 1) the bits are 2 and 3, so missing = 0x8 marks only its voltage as
        // missing.
        load.currentMissing = ((missing[row] >> (2 * i)) & 1U) != 0;
        load.voltageMissing = ((missing[row] >> (2 * i + 1)) & 1U) != 0;
    }
}

const record::Calibration& Recording::calibrationAt(std::size_t row) const {
    static const record::Calibration none{};
    // With entries at rows 0 and 500, row 500 leaves `after` at the end and takes the row-500
    // entry. A row before the first entry gets the default calibration.
    const auto after = std::upper_bound(calibrations.begin(), calibrations.end(), row,
                                        [](std::size_t r, const auto& entry) { return r < entry.first; });
    return after == calibrations.begin() ? none : std::prev(after)->second;
}

std::size_t Recording::bytesHeld() const {
    // `chosen` holds single bytes, so its capacity is already a byte count.
    std::size_t bytes = seconds.capacity() * sizeof(double) + utcMs.capacity() * sizeof(int64_t) + chosen.capacity() +
                        missing.capacity() * sizeof(uint16_t) + stretch.capacity() * sizeof(uint32_t);
    for (std::size_t i = 0; i < current.size(); ++i) {
        bytes += (current[i].capacity() + voltage[i].capacity()) * sizeof(float);
    }
    return bytes;
}

}  // namespace lookback
