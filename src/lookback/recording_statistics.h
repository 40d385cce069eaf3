#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lookback/recording.h"
#include "record/statistics.h"

namespace lookback {

// The statistics of rows [first, last] by the rules of a live run's
// (trapezoids within a stretch, missing values left out), across run changes.
record::Statistics statisticsOver(const Recording& recording, std::size_t first, std::size_t last);

// A bound of a range as a user gives it: a row time as written in the file
// (2026-12-13T11:40:01.423Z) or seconds since the recording's start as in
// elapsed_s (90, 1.5).
struct TimeBound {
    bool utc = false;
    int64_t utcMs = 0;
    double seconds = 0;
};
std::optional<TimeBound> readTimeBound(std::string_view text, std::string& error);

// The rows from `from` to `to` (either absent: the recording's end), as the
// first and last index; nothing when no row lies between them.
struct RowRange {
    std::size_t first = 0;
    std::size_t last = 0;
};
std::optional<RowRange> rowsBetween(const Recording& recording, const std::optional<TimeBound>& from,
                                    const std::optional<TimeBound>& to);

}  // namespace lookback
