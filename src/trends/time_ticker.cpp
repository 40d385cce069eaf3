/*
 * Labels axis ticks in local hh:mm:ss and caches the labels of ticks on whole milliseconds, keyed
 * by that count.
 */
#include "trends/time_ticker.h"

#include <cmath>

namespace trends {

TimeTicker::TimeTicker() {
    setDateTimeSpec(Qt::LocalTime);
    setDateTimeFormat(QStringLiteral("hh:mm:ss"));
}

QString TimeTicker::getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) {
    // Ticks off the millisecond grid are made as usual.
    const double ms = tick * 1000.0;
    // The bound stays under 2^53, where a double still holds every whole millisecond exactly.
    if (!std::isfinite(ms) || ms != std::floor(ms) || std::fabs(ms) > 9.0e15) {
        return QCPAxisTickerDateTime::getTickLabel(tick, locale, formatChar, precision);
    }
    // A new locale or format drops every cached label.
    if (locale != locale_ || dateTimeFormat() != format_) {
        labels_.clear();
        locale_ = locale;
        format_ = dateTimeFormat();
    }
    const auto key = static_cast<qint64>(ms);
    const auto found = labels_.constFind(key);
    if (found != labels_.constEnd()) return *found;
    // A full cache is emptied whole rather than trimmed.
    if (labels_.size() >= kLabelsKept) labels_.clear();
    return *labels_.insert(key, QCPAxisTickerDateTime::getTickLabel(tick, locale, formatChar, precision));
}

}  // namespace trends
