/*
 * Builds the compact JSON texts the live page uses: a cycle, a status, an alarm change and the
 * recent currents. Each builder assembles a QJsonObject and compact() prints it on one line, which
 * is what lets the text be sent as one event of a stream. Non-finite numbers pass through
 * finiteOrNull() and appear as null; counts and times are cast to double for their JSON numbers.
 */
#include "web/live_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "record/csv_text.h"
#include "web/readout_view.h"

namespace web {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

std::string compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// JSON has no NaN or infinity, so such a value, such as an over-range reading, becomes null.
QJsonValue finiteOrNull(double value) { return std::isfinite(value) ? QJsonValue(value) : QJsonValue(); }

// The float is widened to double both for the finite test and for the JSON number.
QJsonObject readoutObject(const ReadoutView& view, float value, bool missing) {
    return QJsonObject{{"value", finiteOrNull(value)},
                       {"text", qs(view.text)},
                       {"colour", qs(view.colour)},
                       {"band", view.band},
                       {"missing", missing}};
}

QJsonObject circuitObject(int circuit, const record::Load& load,
                          const std::optional<record::CircuitStatistics>& figures) {
    // kCircuits is indexed from 0 and circuits from 1: circuit 3 reads kCircuits[2]. Charge and
    // energy are null where the run has no figures for the circuit, or where they are not finite.
    const measure::Circuit& table = measure::kCircuits[circuit - 1];
    return QJsonObject{{"circuit", circuit},
                       {"device", table.device},
                       {"caption", table.checkCaption},
                       {"current", readoutObject(currentView(circuit, load), load.current, load.currentMissing)},
                       {"voltage", readoutObject(voltageView(circuit, load), load.voltage, load.voltageMissing)},
                       {"chargeAh", figures ? finiteOrNull(figures->chargeAh) : QJsonValue()},
                       {"energyWh", figures ? finiteOrNull(figures->energyWh) : QJsonValue()}};
}

}  // namespace

std::string cycleJson(const BoardSnapshot& snapshot) {
    QJsonObject json{{"type", "cycle"}};
    QJsonArray circuits;
    // Before the first cycle, utcMs is null, "utc" and "run" are absent and "circuits" is an empty
    // array.
    if (!snapshot.cycle) {
        json["utcMs"] = QJsonValue();
    } else {
        const record::Cycle& cycle = *snapshot.cycle;
        const int64_t utcMs = record::utcMilliseconds(cycle.utc);
        // A double holds every whole number of milliseconds up to 2^53 exactly, so the time loses
        // nothing.
        json["utcMs"] = static_cast<double>(utcMs);
        json["utc"] = qs(record::utcText(utcMs));
        json["run"] = static_cast<double>(cycle.run);
        for (int n = 1; n <= measure::kCircuitCount; ++n) {
            // Only the cycle's chosen circuits are listed, in circuit order.
            if (cycle.isChosen(n)) circuits.append(circuitObject(n, cycle.load(n), snapshot.statistics[n - 1]));
        }
    }
    json["circuits"] = circuits;
    return compact(json);
}

std::string statusJson(const BoardSnapshot& snapshot) {
    QJsonArray circuits;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        const std::optional<record::CircuitStatistics>& figures = snapshot.statistics[n - 1];
        // Circuits without statistics are left out of the status.
        if (!figures) continue;
        // "missed" is the larger of the current's and the voltage's counts: 3 and 5 give 5.
        circuits.append(
            QJsonObject{{"circuit", n},
                        {"device", measure::kCircuits[n - 1].device},
                        {"chargeAh", finiteOrNull(figures->chargeAh)},
                        {"energyWh", finiteOrNull(figures->energyWh)},
                        {"missed", static_cast<double>(std::max(figures->current.missed, figures->voltage.missed))}});
    }
    QJsonArray alarms;
    // Alarms keep the order of the snapshot's list.
    for (const AlarmState& alarm : snapshot.alarms)
        alarms.append(QJsonObject{{"name", qs(alarm.name)}, {"circuit", alarm.circuit}, {"active", alarm.active}});
    return compact(QJsonObject{{"type", "status"},
                               {"board", qs(snapshot.board)},
                               {"boardId", qs(snapshot.boardId)},
                               {"link", qs(snapshot.link)},
                               {"version", qs(snapshot.version)},
                               {"state", qs(snapshot.state)},
                               {"cycles", static_cast<double>(snapshot.cycles)},
                               {"rows", static_cast<double>(snapshot.rows)},
                               {"circuits", circuits},
                               {"alarms", alarms}});
}

std::string alarmJson(const AlarmChange& change) {
    return compact(QJsonObject{{"type", "alarm"},
                               {"name", qs(change.name)},
                               {"circuit", change.circuit},
                               {"quantity", qs(change.quantity)},
                               {"fired", change.fired},
                               {"utcMs", static_cast<double>(change.utcMs)},
                               {"value", finiteOrNull(change.value)}});
}

std::string recentJson(const record::History& history, int64_t fromUtcMs) {
    // One array of [utcMs, amperes] pairs per circuit, at index n-1.
    QJsonArray points[measure::kCircuitCount];
    // lowerBound takes seconds, so the start is divided by 1000: 90500 ms becomes 90.5 s. From
    // there the loop runs to the end of the history.
    for (std::size_t i = history.lowerBound(static_cast<double>(fromUtcMs) / 1000.0); i < history.size(); ++i) {
        const record::Sample& sample = history.at(i);
        const double utcMs = static_cast<double>(record::utcMilliseconds(sample.utcSeconds));
        for (int n = 1; n <= measure::kCircuitCount; ++n) {
            const float current = sample.current[static_cast<std::size_t>(n - 1)];
            // A sample contributes a point only for circuits it chose whose current is present and
            // finite.
            if (!sample.isChosen(n) || sample.isCurrentMissing(n) || !std::isfinite(current)) continue;
            points[n - 1].append(QJsonArray{utcMs, static_cast<double>(current)});
        }
    }
    QJsonObject circuits;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        // Keys are circuit numbers as text; circuits without points are left out, so "circuits"
        // may be {}.
        if (!points[n - 1].isEmpty()) circuits[QString::number(n)] = points[n - 1];
    }
    return compact(QJsonObject{{"fromUtcMs", static_cast<double>(fromUtcMs)}, {"circuits", circuits}});
}

}  // namespace web
