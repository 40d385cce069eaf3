#include "publish/alarm_message.h"

#include <cmath>

#include "record/csv_text.h"

namespace publish {
namespace {

// A JSON string: quote, backslash and control characters escaped; any other
// byte as it is (names are UTF-8, as the rules file is).
void appendJsonString(std::string& out, const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

// The value as the recording's "# alarm" line writes it: the float the
// readouts computed, in its shortest text.
void appendValue(std::string& out, double value) {
    const auto single = static_cast<float>(value);
    if (!std::isfinite(single)) {
        out += "null";
        return;
    }
    record::appendSingle(out, single);
}

}  // namespace

std::string alarmJson(const AlarmMessage& alarm) {
    std::string out = "{\"name\":";
    appendJsonString(out, alarm.name);
    out += ",\"circuit\":";
    out += std::to_string(alarm.circuit);
    out += ",\"quantity\":";
    appendJsonString(out, alarm.quantity);
    out += alarm.fired ? ",\"event\":\"fired\"" : ",\"event\":\"cleared\"";
    out += ",\"time\":\"";
    record::appendUtc(out, alarm.utcMs);
    out += "\",\"value\":";
    appendValue(out, alarm.value);
    out += '}';
    return out;
}

void appendAlarmLine(std::string& out, const AlarmMessage& alarm, const Tags& tags) {
    out += "currentsense_alarm,host=";
    out += escapeTag(tags.host);
    out += ",board=";
    out += escapeTag(tags.board);
    out += ",circuit=";
    out += std::to_string(alarm.circuit);
    out += ",quantity=";
    out += escapeTag(alarm.quantity);
    out += ",alarm=";
    out += escapeTag(alarm.name);
    out += alarm.fired ? " active=1i" : " active=0i";
    const auto single = static_cast<float>(alarm.value);
    if (std::isfinite(single)) {
        out += ",value=";
        record::appendSingle(out, single);
    }
    appendTimestamp(out, alarm.utcMs);
}

}  // namespace publish
