/*
 * Writes readings as line protocol: for each chosen circuit, the measurement and escaped tags,
 * then the fields gathered by FieldList, then a nanosecond timestamp and a newline. FieldList puts
 * a space before the first field and a comma before each later one. It counts the fields, so
 * appendLines can undo a line that ended up with none.
 */
#include "publish/line_protocol.h"

#include <charconv>
#include <cmath>

#include "record/csv_text.h"
#include "record/cycle.h"

namespace publish {
namespace {

constexpr const char* kMeasurement = "currentsense";

// The tags of one line up to the space before the fields.
void appendSeries(std::string& out, const Tags& tags, int circuit) {
    out += kMeasurement;
    out += ",host=";
    out += escapeTag(tags.host);
    out += ",board=";
    out += escapeTag(tags.board);
    out += ",circuit=";
    // The circuit is written as the single character '0' + n, which is a digit only for 1 to 9.
    out += static_cast<char>('0' + circuit);
    out += ",device=";
    // kCircuits is indexed from zero while circuits count from 1.
    out += escapeTag(measure::kCircuits[circuit - 1].device);
}

class FieldList {
public:
    explicit FieldList(std::string& out) : out_(out) {}
    bool empty() const { return count_ == 0; }
    void number(const char* key, float value) {
        // A NaN or infinite value writes no key at all and does not raise count_, so the line may
        // still end up with no field.
        if (!std::isfinite(value)) return;
        start(key);
        record::appendSingle(out_, value);
    }
    void band(const char* key, Band band) {
        start(key);
        out_ += '"';
        out_ += bandName(band);
        out_ += '"';
    }

private:
    void start(const char* key) {
        out_ += count_++ == 0 ? ' ' : ',';
        out_ += key;
        out_ += '=';
    }
    std::string& out_;
    int count_ = 0;
};

}  // namespace

void appendTimestamp(std::string& out, int64_t utcMs) {
    char digits[24];
    // Milliseconds times 1000000 gives nanoseconds, so 1234 ms becomes 1234000000. The digits are
    // written with no leading space, which is added just below.
    const auto r = std::to_chars(digits, digits + sizeof digits, utcMs * 1000000);
    out += ' ';
    out.append(digits, r.ptr);
    out += '\n';
}

std::string escapeTag(std::string_view value) {
    if (value.empty()) return "unknown";
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            out += '_';
            continue;
        }
        if (c == ',' || c == '=' || c == ' ' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Red, and any value outside the three named ones, gives "red".
const char* bandName(Band band) {
    switch (band) {
        case Band::Green:
            return "green";
        case Band::Yellow:
            return "yellow";
        case Band::Red:
            break;
    }
    return "red";
}

int appendLines(std::string& out, const Reading& reading, const Tags& tags) {
    int lines = 0;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (!reading.isChosen(n)) continue;
        const std::size_t lineStart = out.size();
        appendSeries(out, tags, n);
        FieldList fields(out);
        const bool current = !reading.currentMissing(n);
        const bool voltage = !reading.voltageMissing(n);
        if (current) fields.number("current_a", reading.currentOf(n));
        if (voltage) fields.number("voltage_v", reading.voltageOf(n));
        if (current) fields.band("current_band", reading.currentBand(n));
        if (voltage) fields.band("voltage_band", reading.voltageBand(n));
        // Cutting back to lineStart removes the series already written, so a circuit with no field
        // leaves nothing behind and is not counted.
        if (fields.empty()) {
            out.resize(lineStart);
            continue;
        }
        appendTimestamp(out, reading.utcMs);
        ++lines;
    }
    return lines;
}

std::string cycleLines(const record::Cycle& cycle, const Tags& tags) {
    std::string out;
    appendLines(out, Reading::of(cycle), tags);
    return out;
}

}  // namespace publish
