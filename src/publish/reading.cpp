/*
 * Copies a record::Cycle into the 64-byte Reading the publishers queue: its time in whole
 * milliseconds and, for each chosen circuit, current, voltage and one byte of band and missing
 * marks.
 */
#include "publish/reading.h"

#include "measure/limits.h"
#include "record/csv_text.h"
#include "record/cycle.h"

namespace publish {

static_assert(sizeof(Reading) == 64, "a queued cycle is meant to fill one cache line");

Band bandOf(uint32_t colour) {
    switch (colour) {
        case measure::kGreen:
            return Band::Green;
        case measure::kYellow:
            return Band::Yellow;
        default:
            return Band::Red;
    }
}

Reading Reading::of(const record::Cycle& cycle) {
    Reading r;
    r.utcMs = record::utcMilliseconds(cycle.utc);
    r.chosen = cycle.chosen;
    // An unchosen circuit keeps its zeroed slots, so readers check isChosen first.
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (!cycle.isChosen(n)) continue;
        const record::Load& from = cycle.load(n);
        const std::size_t i = index(n);
        r.current[i] = from.current;
        r.voltage[i] = from.voltage;
        // Example: yellow current (1), red voltage (2 << 2 = 8) and a missing voltage (32) give
        // marks 41.
        r.marks[i] = static_cast<uint8_t>(static_cast<unsigned>(bandOf(from.currentColour)) |
                                          (static_cast<unsigned>(bandOf(from.voltageColour)) << 2) |
                                          (from.currentMissing ? 16U : 0U) | (from.voltageMissing ? 32U : 0U));
    }
    return r;
}

}  // namespace publish
