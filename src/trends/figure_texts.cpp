/*
 * Free functions that turn measured figures into display text with fixed number formats,
 * independent of the locale. Levels reuse the readout's own formatting; spreads, charge, energy,
 * durations, counts and byte sizes are built here with QString::number and arg.
 */
#include "trends/figure_texts.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "record/statistics.h"

namespace trends {

namespace {

// Any pattern other than TwoDecimals counts as three decimals.
int decimalsOf(measure::Pattern pattern) { return pattern == measure::Pattern::TwoDecimals ? 2 : 3; }

QString unitOf(measure::Unit unit) {
    return unit == measure::Unit::Amperes ? QStringLiteral("A") : QStringLiteral("V");
}

}  // namespace

QString levelText(double value, measure::Pattern pattern, measure::Unit unit) {
    // The readout's own text, without its leading blank and double spacing,
    // so that table and readout round alike.
    return QString::fromStdString(measure::numberText(static_cast<float>(value), pattern, unit)).simplified();
}

QString spreadText(double value, measure::Pattern pattern, measure::Unit unit) {
    // One decimal beyond the readout: TwoDecimals and 0.01234 A give "0.012 A".
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', decimalsOf(pattern) + 1), unitOf(unit));
}

QString chargeText(double ampereHours) { return QString::number(ampereHours, 'f', 4) + QStringLiteral(" A·h"); }

QString energyText(double wattHours) { return QString::number(wattHours, 'f', 4) + QStringLiteral(" W·h"); }

QString durationText(double seconds) {
    // Negative durations clamp to zero; 307.4 s rounds to 307 and reads "0:05:07".
    const auto total = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString countText(const record::Summary& summary) {
    QString text = QString::number(summary.n);
    if (summary.nonFinite > 0) text += QStringLiteral(" (+%1)").arg(summary.nonFinite);
    return text;
}

QString missedText(const record::Summary& current, const record::Summary& voltage) {
    if (current.missed == 0 && voltage.missed == 0) return {};
    // Equal non-zero counts collapse into one figure: 3 and 3 give "3 missed".
    if (current.missed == voltage.missed) return QStringLiteral("%1 missed").arg(current.missed);
    QStringList parts;
    if (current.missed > 0) parts << QStringLiteral("%1 I").arg(current.missed);
    if (voltage.missed > 0) parts << QStringLiteral("%1 V").arg(voltage.missed);
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" missed");
}

QString plotTitle(TimeWindow window, const QString& link) {
    const auto local = [](double utcSeconds) {
        return QDateTime::fromMSecsSinceEpoch(std::llround(utcSeconds * 1000.0), Qt::LocalTime);
    };
    const QDateTime from = local(window.from);
    const QDateTime to = local(window.to);
    // The end carries its date only when it falls on another local day than the start.
    const QString toFormat =
        from.date() == to.date() ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return QStringLiteral("currentsense · %1 to %2 (%3) · link: %4")
        .arg(from.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), to.toString(toFormat),
             durationText(window.to - window.from), link);
}

QString byteSizeText(uint64_t bytes) {
    if (bytes < 1000) return QStringLiteral("%1 B").arg(bytes);
    const char* const units[] = {"kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = -1;
    // The 999.95 threshold keeps a value that would round to 1000 from showing as such: 999,960 B
    // becomes 999.96 kB, then 0.99996 MB, read "1.00 MB". Bytes under 1000 returned earlier, so
    // unit is at least 0 here, and larger sizes stay in TB.
    while (value >= 999.95 && unit < 3) {
        value /= 1000.0;
        ++unit;
    }
    // Three significant digits at most, as a file manager shows them.
    const int decimals = value < 9.995 ? 2 : (value < 99.95 ? 1 : 0);
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', decimals), QLatin1String(units[unit]));
}

}  // namespace trends
