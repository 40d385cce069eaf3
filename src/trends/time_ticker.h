#pragma once

#include <qcustomplot.h>
#include <QHash>

namespace trends {

// Local clock times under the time axis ("hh:mm:ss"), each text kept once
// made: the axis scrolls a little with every cycle, but its ticks stay on
// the same whole seconds for as long as they are in view, and turning one
// into a local date and time text was a good part of a redraw.
class TimeTicker : public QCPAxisTickerDateTime {
public:
    TimeTicker();

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    // A few spans' worth of ticks; more are let go all at once.
    static constexpr int kLabelsKept = 1024;
    QHash<qint64, QString> labels_;
    // What the kept texts were made with.
    QLocale locale_;
    QString format_;
};

}  // namespace trends
