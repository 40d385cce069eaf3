#pragma once

#include <QString>
#include <cstdint>

#include "measure/number_text.h"
#include "trends/trace_decimator.h"

namespace record {
struct Summary;
}

namespace trends {

// Figures as the window writes them, always with a point as the separator,
// whatever the locale.

// A level (min, mean, max) as its readout would show it: "1.500 A".
QString levelText(double value, measure::Pattern pattern, measure::Unit unit);
// A standard deviation: one decimal more than the readout, since the spread
// of a steady load is usually below the readout's last digit.
QString spreadText(double value, measure::Pattern pattern, measure::Unit unit);
// Charge and energy: "0.0123 A·h", "1.2345 W·h".
QString chargeText(double ampereHours);
QString energyText(double wattHours);
// Acquiring time: "0:05:07", hours growing past 24 ("49:00:00").
QString durationText(double seconds);
// The count of a summary; readouts beyond the Single range it left out follow
// in brackets: "120", "118 (+2)".
QString countText(const record::Summary& summary);
// Values missed (their reply failed) of a circuit's current and voltage:
// "" when none, "3 missed" when both missed alike, else per quantity:
// "3 I missed", "3 I, 1 V missed".
QString missedText(const record::Summary& current, const record::Summary& voltage);
// The title line of a saved plot: what it shows and where from, in local
// time: "currentsense · 2026-12-13 11:40:01 to 11:50:01 (0:10:00) · link:
// simulated"; the end gets its date too when it falls on another day.
QString plotTitle(TimeWindow window, const QString& link);
// A file size in SI units: "812 B", "84.2 kB", "12.5 MB", "1.07 GB".
QString byteSizeText(uint64_t bytes);

}  // namespace trends
