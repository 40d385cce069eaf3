#pragma once

#include <string>
#include <string_view>

#include "publish/reading.h"

namespace record {
struct Cycle;
}

// The InfluxDB line protocol, as MQTT messages and HTTP writes carry it:
//   currentsense,host=<h>,board=<b>,circuit=<n>,device=<part> current_a=<I>,
//   voltage_v=<V>,current_band="green",voltage_band="red" <time>
namespace publish {

// The tags every line of one program carries.
struct Tags {
    std::string host;
    std::string board;
};

// A tag value as the line protocol needs it: comma, equals sign, space and
// backslash escaped with a backslash; control characters (no line may break
// inside a value) become '_'; an empty value becomes "unknown", which the
// protocol requires (an empty tag value is a syntax error).
std::string escapeTag(std::string_view value);

// The time that ends a line: nanoseconds since 1970, the unit a line without
// a precision is read in, but always a whole millisecond, the one the
// recording's row carries, so that a point joins its row by time. Then '\n'.
void appendTimestamp(std::string& out, int64_t utcMs);

// "green", "yellow", "red".
const char* bandName(Band band);

// Appends one line per chosen circuit, each ending in '\n'. A missing value
// leaves out its field and its band; a value the protocol cannot carry
// (infinite, not a number: a readout's OVER) leaves out its number and keeps
// its band. A circuit left with no field gives no line. Returns the number
// of lines appended.
int appendLines(std::string& out, const Reading& reading, const Tags& tags);

// The same for a cycle: the lines of one MQTT message.
std::string cycleLines(const record::Cycle& cycle, const Tags& tags);

}  // namespace publish
