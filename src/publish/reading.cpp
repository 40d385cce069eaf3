#include "publish/reading.h"

#include "record/cycle.h"

namespace publish {

Reading Reading::of(const record::Cycle& cycle) {
    Reading r;
    r.utcNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(cycle.utc.time_since_epoch()).count();
    r.chosen = cycle.chosen;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (!cycle.isChosen(n)) continue;
        const record::Load& from = cycle.load(n);
        PublishedLoad& to = r.loads[static_cast<std::size_t>(n - 1)];
        to = {from.current,       from.voltage,        from.currentColour,
              from.voltageColour, from.currentMissing, from.voltageMissing};
    }
    return r;
}

}  // namespace publish
