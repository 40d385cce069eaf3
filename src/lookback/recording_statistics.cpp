#include "lookback/recording_statistics.h"

#include <charconv>
#include <cmath>

#include "record/csv_text.h"

namespace lookback {
namespace {

bool atOrAfter(const Recording& r, std::size_t row, const TimeBound& bound) {
    return bound.utc ? r.utcMs[row] >= bound.utcMs : r.seconds[row] >= bound.seconds;
}

bool atOrBefore(const Recording& r, std::size_t row, const TimeBound& bound) {
    return bound.utc ? r.utcMs[row] <= bound.utcMs : r.seconds[row] <= bound.seconds;
}

}  // namespace

record::Statistics statisticsOver(const Recording& recording, std::size_t first, std::size_t last) {
    record::Statistics statistics;
    // One cycle refilled row after row: one made afresh for each would zero
    // its inputs and calibration a million times over for nothing.
    record::Cycle cycle;
    for (std::size_t row = first; row <= last && row < recording.rows(); ++row) {
        recording.fillCycle(row, cycle);
        statistics.add(cycle);
    }
    return statistics;
}

std::optional<TimeBound> readTimeBound(std::string_view text, std::string& error) {
    TimeBound bound;
    if (const std::optional<int64_t> utcMs = record::parseUtc(text)) {
        bound.utc = true;
        bound.utcMs = *utcMs;
        return bound;
    }
    const auto r = std::from_chars(text.data(), text.data() + text.size(), bound.seconds);
    if (!text.empty() && r.ec == std::errc{} && r.ptr == text.data() + text.size() && std::isfinite(bound.seconds)) {
        return bound;
    }
    error = "'" + std::string(text) +
            "' is neither a row time such as 2026-12-13T11:40:01.423Z nor seconds since the start such as 90";
    return std::nullopt;
}

// Row times follow the system clock, which may be set back during a run, so
// the rows are searched in order rather than bisected.
std::optional<RowRange> rowsBetween(const Recording& recording, const std::optional<TimeBound>& from,
                                    const std::optional<TimeBound>& to) {
    const std::size_t rows = recording.rows();
    RowRange range;
    while (from && range.first < rows && !atOrAfter(recording, range.first, *from)) ++range.first;
    if (range.first >= rows) return std::nullopt;
    range.last = rows - 1;
    while (to && range.last > range.first && !atOrBefore(recording, range.last, *to)) --range.last;
    if (to && !atOrBefore(recording, range.last, *to)) return std::nullopt;
    return range;
}

}  // namespace lookback
