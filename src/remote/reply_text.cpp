/*
 * Formats the text of SCPI replies: channel lists, per-circuit values, a cycle's CSV row,
 * statistics lines and quoted strings. Circuits are picked by a bit mask where bit n-1 stands for
 * circuit n. Numbers go through the CSV writer's formatting, so a reply reads like a recorded row.
 */
#include "remote/reply_text.h"

#include <algorithm>

#include "measure/circuits.h"
#include "record/csv_text.h"

namespace remote {
namespace {

// A missing value appends nothing, leaving an empty field between the commas the caller writes.
void appendValue(std::string& out, float value, bool missing) {
    if (!missing) record::appendSingle(out, value);
}

// A statistic is a Double; the reply gives it as the CSV gives a reading.
void appendFigure(std::string& out, double value) {
    // Each figure brings its own leading comma, so callers append it straight after an existing
    // field.
    out += ',';
    // Narrowed to float so it prints with the same precision as a reading.
    record::appendSingle(out, static_cast<float>(value));
}

void appendSummary(std::string& out, const record::Summary& s) {
    appendFigure(out, s.min);
    appendFigure(out, s.mean);
    appendFigure(out, s.max);
    appendFigure(out, s.stddev);
}

}  // namespace

std::string channelListText(uint8_t circuits) {
    std::string text = "(@";
    bool first = true;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        // Example: mask 0b100001 has bits 0 and 5 set, giving "(@1,6)"; a zero mask gives "(@)".
        // Bits above kCircuitCount are never looked at.
        if (((circuits >> (n - 1)) & 1U) == 0) continue;
        if (!first) text += ',';
        text += std::to_string(n);
        first = false;
    }
    return text + ')';
}

std::string valuesText(const record::Cycle& cycle, uint8_t circuits, Quantity quantity) {
    std::string text;
    bool first = true;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (((circuits >> (n - 1)) & 1U) == 0) continue;
        if (!first) text += ',';
        // first is cleared before the value is appended, so a missing first value still leaves its
        // comma: with circuit 1 missing the text starts with ','.
        first = false;
        const record::Load& load = cycle.load(n);
        if (quantity == Quantity::Current) {
            appendValue(text, load.current, load.currentMissing);
        } else {
            appendValue(text, load.voltage, load.voltageMissing);
        }
    }
    return text;
}

std::string cycleRowText(const record::Cycle& cycle, double elapsedSeconds) {
    std::string text;
    record::appendUtc(text, record::utcMilliseconds(cycle.utc));
    text += ',';
    record::appendSeconds(text, elapsedSeconds);
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        // Uses the cycle's own choice rather than a mask; each chosen circuit adds two fields,
        // current then voltage.
        if (!cycle.isChosen(n)) continue;
        const record::Load& load = cycle.load(n);
        text += ',';
        appendValue(text, load.current, load.currentMissing);
        text += ',';
        appendValue(text, load.voltage, load.voltageMissing);
    }
    return text;
}

std::string statisticsText(const record::CircuitStatistics& statistics) {
    // Only the current's count is written; the voltage's n does not appear.
    std::string text = std::to_string(statistics.current.n);
    text += ',';
    text += std::to_string(std::max(statistics.current.missed, statistics.voltage.missed));
    appendSummary(text, statistics.current);
    appendSummary(text, statistics.voltage);
    appendFigure(text, statistics.chargeAh);
    appendFigure(text, statistics.energyWh);
    return text;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Each quote is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace remote
