#pragma once

#include <string>
#include <vector>

#include "core/command_line.h"
#include "lookback/recording.h"
#include "record/statistics.h"

namespace headless {

// --report FILE... [--from T] [--to T] [--json]: reads the recording, prints
// its statistics over the range on standard output and returns 0, or prints
// one line "currentsense: FILE:LINE: reason" on standard error and returns 2.
int runReport(const core::CommandLine& options);

// What a report says of rows [first, last] of `recording`, with
// `statistics` of those rows: {"files": [...], "from": "<time_utc>", "to":
// "<time_utc>", "circuits": {"1": {"current": {"n", "missed", "min", "mean",
// "max", "sigma"}, "voltage": {...}, "charge_ah", "energy_wh"}, ...}}, with
// a key per circuit the recording has columns for.
std::string reportJson(const lookback::Recording& recording, std::size_t first, std::size_t last,
                       const record::Statistics& statistics);

}  // namespace headless
