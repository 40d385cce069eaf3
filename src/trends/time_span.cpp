/*
 * Maps each span to its width in seconds, its label and its settings word, and reads a word back
 * by trying every span's word in turn.
 */
#include "trends/time_span.h"

#include <cstring>

namespace trends {

double spanSeconds(TimeSpan span) {
    // All breaks out to the return after the switch, as any value outside the enum would, so every
    // path returns.
    switch (span) {
        case TimeSpan::OneMinute:
            return 60.0;
        case TimeSpan::TenMinutes:
            return 600.0;
        case TimeSpan::OneHour:
            return 3600.0;
        case TimeSpan::All:
            break;
    }
    return 0.0;
}

const char* spanLabel(TimeSpan span) {
    switch (span) {
        case TimeSpan::OneMinute:
            return "1 min";
        case TimeSpan::TenMinutes:
            return "10 min";
        case TimeSpan::OneHour:
            return "1 h";
        case TimeSpan::All:
            break;
    }
    return "All";
}

const char* spanKey(TimeSpan span) {
    switch (span) {
        case TimeSpan::OneMinute:
            return "1min";
        case TimeSpan::TenMinutes:
            return "10min";
        case TimeSpan::OneHour:
            return "1h";
        case TimeSpan::All:
            break;
    }
    return "all";
}

TimeSpan spanFromKey(const char* key, TimeSpan fallback) {
    for (TimeSpan span : kTimeSpans) {
        // A null key matches nothing and gives the fallback, as does a word of a different case,
        // since the comparison is exact.
        if (key != nullptr && std::strcmp(key, spanKey(span)) == 0) return span;
    }
    return fallback;
}

}  // namespace trends
