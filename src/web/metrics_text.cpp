/*
 * Writes the board's figures in the Prometheus text exposition format. Each family gets its HELP
 * and TYPE lines, then one sample per line, with the board label first inside the braces.
 * Exposition gathers the text in order. metricsText() writes info, state, cycle and row families,
 * then the last cycle's gauges, the run's totals and the alarm rules. Label values pass through
 * labelValue() and numbers through numberOf().
 */
#include "web/metrics_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "measure/circuits.h"
#include "record/csv_text.h"

namespace web {
namespace {

// Backslash, double quote and line feed are the three a label value escapes.
std::string labelValue(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // For example a"b\c becomes a\"b\\c, and a line feed becomes the two characters \n.
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// The shortest text that reads back as the same value.
template <typename Number>
std::string numberOf(Number value) {
    char text[32];
    // Without a format, to_chars writes the shortest text that reads back as the same value: 0.1f
    // gives 0.1, not the digits of its double widening.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

class Exposition {
public:
    // The board label is built once, escaped, and written first in every sample.
    explicit Exposition(const BoardSnapshot& snapshot) : board_("board=\"" + labelValue(snapshot.board) + "\"") {}

    void family(const char* name, const char* type, const char* help) {
        text_ += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
    }
    // One sample with the board's label and `labels` after it.
    void sample(const char* name, const std::string& labels, const std::string& value,
                const std::string& timestampMs = {}) {
        // A non-empty labels begins with a comma, as circuitLabels() makes it, so it follows the
        // board label directly: name{board="x",circuit="1",device="..."} 1.5.
        text_ += std::string(name) + "{" + board_ + labels + "} " + value;
        // An empty timestampMs writes a sample without a timestamp.
        if (!timestampMs.empty()) text_ += " " + timestampMs;
        text_ += "\n";
    }
    // Moves the text out, leaving the builder's text empty.
    std::string take() { return std::move(text_); }

private:
    std::string board_;
    std::string text_;
};

std::string circuitLabels(int circuit) {
    // Circuit 2 gives ,circuit="2",device=" followed by the table's device name and a closing
    // quote.
    return ",circuit=\"" + std::to_string(circuit) + "\",device=\"" + measure::kCircuits[circuit - 1].device + "\"";
}

void writeReadings(Exposition& out, const record::Cycle& cycle) {
    // Every reading is stamped with its cycle's time in milliseconds, the same for all samples of
    // this call.
    const std::string at = std::to_string(record::utcMilliseconds(cycle.utc));
    struct Gauge {
        const char* name;
        const char* help;
        bool (*has)(const record::Load&);
        std::string (*value)(const record::Load&);
    };
    // The Singles as the readouts hold them, each in its shortest text.
    // clang-format off
    static const Gauge gauges[] = {
        {"currentsense_current_amperes", "Load current of the last complete cycle.",
         [](const record::Load& l) { return !l.currentMissing && std::isfinite(l.current); },
         [](const record::Load& l) { return numberOf(l.current); }},
        {"currentsense_voltage_volts", "Load voltage of the last complete cycle.",
         [](const record::Load& l) { return !l.voltageMissing && std::isfinite(l.voltage); },
         [](const record::Load& l) { return numberOf(l.voltage); }},
        {"currentsense_power_watts", "Load power (current times voltage) of the last complete cycle.",
         [](const record::Load& l) { return !l.currentMissing && !l.voltageMissing &&
                                            std::isfinite(static_cast<double>(l.current) * l.voltage); },
         [](const record::Load& l) { return numberOf(static_cast<double>(l.current) * l.voltage); }},
    };
    // clang-format on
    for (const Gauge& gauge : gauges) {
        // HELP and TYPE are written even when no circuit has a value, so a family may have no
        // samples.
        out.family(gauge.name, "gauge", gauge.help);
        for (int n = 1; n <= measure::kCircuitCount; ++n) {
            // A circuit that is not chosen, or whose value fails has(), gets no sample. Power
            // needs both values present and is multiplied in double, so the finite test applies to
            // the double product.
            if (!cycle.isChosen(n) || !gauge.has(cycle.load(n))) continue;
            out.sample(gauge.name, circuitLabels(n), gauge.value(cycle.load(n)), at);
        }
    }
}

void writeTotals(Exposition& out, const BoardSnapshot& snapshot) {
    struct Counter {
        const char* name;
        const char* help;
        std::string (*value)(const record::CircuitStatistics&);
    };
    // clang-format off
    static const Counter counters[] = {
        {"currentsense_charge_ampere_hours_total", "Charge of the run so far (trapezoid rule over acquiring time).",
         [](const record::CircuitStatistics& s) { return numberOf(s.chargeAh); }},
        {"currentsense_energy_watt_hours_total", "Energy of the run so far (trapezoid rule over acquiring time).",
         [](const record::CircuitStatistics& s) { return numberOf(s.energyWh); }},
        {"currentsense_missed_total", "Values of the run left missing because their reply failed.",
         [](const record::CircuitStatistics& s) { return std::to_string(std::max(s.current.missed, s.voltage.missed)); }},
    };
    // clang-format on
    for (const Counter& counter : counters) {
        // Totals carry no timestamp.
        out.family(counter.name, "counter", counter.help);
        for (int n = 1; n <= measure::kCircuitCount; ++n) {
            const std::optional<record::CircuitStatistics>& figures = snapshot.statistics[n - 1];
            // Only circuits with statistics get a total.
            if (figures) out.sample(counter.name, circuitLabels(n), counter.value(*figures));
        }
    }
}

}  // namespace

std::string metricsText(const BoardSnapshot& snapshot) {
    Exposition out(snapshot);
    out.family("currentsense_info", "gauge", "The board, its link and the program's version.");
    out.sample("currentsense_info",
               ",link=\"" + labelValue(snapshot.link) + "\",version=\"" + labelValue(snapshot.version) + "\"", "1");
    out.family("currentsense_state", "gauge", "The run state: 1 for the state the run is in, 0 for the others.");
    // One sample per known state word, 1 for the run's; a state word outside these three gives
    // three zeros.
    for (const char* state : {"choosing", "acquiring", "paused"}) {
        out.sample("currentsense_state", std::string(",state=\"") + state + "\"", snapshot.state == state ? "1" : "0");
    }
    out.family("currentsense_cycles_total", "counter", "Complete cycles since the program started.");
    out.sample("currentsense_cycles_total", "", std::to_string(snapshot.cycles));
    out.family("currentsense_recording_rows_total", "counter",
               "Rows written to the recording since the program started.");
    out.sample("currentsense_recording_rows_total", "", std::to_string(snapshot.rows));
    // With no cycle yet, the three reading families are left out entirely, their HELP and TYPE
    // lines included.
    if (snapshot.cycle) writeReadings(out, *snapshot.cycle);
    writeTotals(out, snapshot);
    out.family("currentsense_alarm_active", "gauge", "1 while the alarm rule has fired and not cleared.");
    // The rule's name is escaped, while the circuit number needs no escaping.
    for (const AlarmState& alarm : snapshot.alarms) {
        out.sample("currentsense_alarm_active",
                   ",rule=\"" + labelValue(alarm.name) + "\",circuit=\"" + std::to_string(alarm.circuit) + "\"",
                   alarm.active ? "1" : "0");
    }
    return out.take();
}

}  // namespace web
