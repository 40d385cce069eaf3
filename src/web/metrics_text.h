#pragma once

#include <string>

#include "web/board_snapshot.h"

namespace web {

// The board in the text exposition format of Prometheus (version 0.0.4):
// the last complete cycle's current, voltage and power per chosen circuit
// (a value that is missing or beyond a Single's range is left out, never
// written as a number it is not), the run's charge, energy and missed
// values, the cycles and recording rows, the run state, the alarm rules and
// what the board and program are. The readings carry their cycle's time, so
// that a scraper stores each cycle once, at the time its recording row has.
std::string metricsText(const BoardSnapshot& snapshot);

// The content type of that text.
constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace web
