#pragma once

#include <cstdint>

#include "record/history.h"

namespace trends {

// A stretch of uninterrupted acquisition: one run and one stretch within it.
// Two samples of different segments are never joined by a line, which is how
// a PAUSE gap and a RESET show on the plot.
using SegmentKey = uint64_t;

inline SegmentKey segmentOf(const record::Sample& s) { return (static_cast<uint64_t>(s.run) << 16) | s.stretch; }

}  // namespace trends
