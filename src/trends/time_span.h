#pragma once

#include <array>

namespace trends {

// How much of the history the view shows while it follows the newest cycle.
enum class TimeSpan { OneMinute, TenMinutes, OneHour, All };

constexpr std::array<TimeSpan, 4> kTimeSpans = {TimeSpan::OneMinute, TimeSpan::TenMinutes, TimeSpan::OneHour,
                                                TimeSpan::All};

// Width of the span in seconds; 0 for All (the whole history).
double spanSeconds(TimeSpan span);
// What the span chooser shows: "1 min", "10 min", "1 h", "All".
const char* spanLabel(TimeSpan span);
// A stable word for settings files ("1min", "10min", "1h", "all"); unknown
// words read back as `fallback`.
const char* spanKey(TimeSpan span);
TimeSpan spanFromKey(const char* key, TimeSpan fallback);

}  // namespace trends
