#include <gtest/gtest.h>

#include "trends/time_ticker.h"

namespace {

template <class Ticker>
class Labels : public Ticker {
public:
    QString at(double tick) { return this->getTickLabel(tick, QLocale::c(), QLatin1Char('g'), 6); }
};

// The kept texts are the ones the library's ticker makes, through a change
// of format (the axis shows the date once the view spans days) and for ticks
// between whole milliseconds.
TEST(TimeTicker, LabelsAreTheLibrarysThroughAChangeOfFormat) {
    Labels<trends::TimeTicker> kept;
    Labels<QCPAxisTickerDateTime> made;
    made.setDateTimeSpec(Qt::LocalTime);
    const double start = 1.7e9;
    for (const QString& format :
         {QStringLiteral("hh:mm:ss"), QStringLiteral("yyyy-MM-dd\nhh:mm"), QStringLiteral("hh:mm:ss")}) {
        kept.setDateTimeFormat(format);
        made.setDateTimeFormat(format);
        for (int pass = 0; pass < 2; ++pass) {
            for (double tick : {start, start + 1.0, start + 3599.0, start + 86400.0, start + 0.0004, -1.5}) {
                EXPECT_EQ(kept.at(tick), made.at(tick)) << format.toStdString() << " " << tick;
            }
        }
    }
}

}  // namespace
