// The run's events in the Trends window: their names on the plots stay
// readable however close together they come, and the list shows whole times
// and keeps a long path's ends.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTableWidget>
#include <QToolTip>
#include <vector>

#include "trends/event_marks.h"
#include "window_fixture.h"

namespace {

using trendstest::kEpoch;
using trendstest::makeCycle;

using EventMarksTest = TrendWindowFixture;

struct ShownName {
    QString text;
    QRectF rect;  // in the plots' pixels
};

// The event names drawn on the plots, where they are drawn.
std::vector<ShownName> shownNames(QCustomPlot& plots) {
    std::vector<ShownName> shown;
    for (int i = 0; i < plots.itemCount(); ++i) {
        auto* label = qobject_cast<QCPItemText*>(plots.item(i));
        if (!label || !label->visible()) continue;
        const QFontMetricsF metrics(label->font());
        const QMargins padding = label->padding();
        const QSizeF size(metrics.horizontalAdvance(label->text()) + padding.left() + padding.right(),
                          metrics.height());
        QPointF corner = label->position->pixelPosition();
        if (label->positionAlignment() & Qt::AlignRight) corner.rx() -= size.width();
        shown.push_back({label->text(), QRectF(corner, size)});
    }
    return shown;
}

// Alarms that fire and clear within seconds of each other, seen over a
// minute: names longer than the gaps between their lines.
TEST_F(EventMarksTest, NamesCloseTogetherNeverOverlapAndEachCanBeReadAtItsLine) {
    window->resize(1000, 700);
    for (int i = 0; i <= 60; ++i) feed(makeCycle(i, {{1, 1.0f, 3.3f}}));
    QStringList names;
    for (int i = 0; i < 12; ++i) {
        trends::TrendEvent event;
        event.utcSeconds = kEpoch + 20 + i * 0.7;
        event.name = QStringLiteral("overcurrent %1 %2").arg(i % 3 + 1).arg(i % 2 ? "cleared" : "fired");
        event.circuit = i % 3 + 1;
        window->addEvent(event);
        names << event.name;
    }
    trends::TrendPlots& plots = drawn();

    const std::vector<ShownName> shown = shownNames(plots);
    ASSERT_FALSE(shown.empty());
    for (std::size_t a = 0; a < shown.size(); ++a) {
        for (std::size_t b = a + 1; b < shown.size(); ++b) {
            EXPECT_FALSE(shown[a].rect.intersects(shown[b].rect))
                << shown[a].text.toStdString() << " overlaps " << shown[b].text.toStdString();
        }
    }
    // A name that found no room is read by hovering over its line.
    QCPAxis* time = plots.rectFor(trends::Quantity::Current)->axis(QCPAxis::atBottom);
    int hidden = 0;
    for (int i = 0; i < names.size(); ++i) {
        const double x = time->coordToPixel(kEpoch + 20 + i * 0.7);
        const bool drawnWhole = std::any_of(shown.begin(), shown.end(), [&](const ShownName& s) {
            return s.text == names[i] && (std::abs(s.rect.left() - x) < 1 || std::abs(s.rect.right() - x) < 1);
        });
        if (drawnWhole) continue;
        ++hidden;
        EXPECT_TRUE(window->marks().namesNear(x).contains(names[i])) << names[i].toStdString();
    }
    ASSERT_GT(hidden, 0) << "the names should not all fit at this width";

    // Hovering over the last line shows its name.
    const QPoint at(static_cast<int>(time->coordToPixel(kEpoch + 20 + 11 * 0.7)),
                    plots.rectFor(trends::Quantity::Current)->center().y());
    QHelpEvent hover(QEvent::ToolTip, at, plots.mapToGlobal(at));
    QCoreApplication::sendEvent(&plots, &hover);
    EXPECT_TRUE(QToolTip::text().split('\n').contains(names[11])) << QToolTip::text().toStdString();
}

// Far apart, every name is drawn whole, on the first row; the newest
// event's, at the end of the plot while the view follows, too.
TEST_F(EventMarksTest, NamesFarApartAreAllDrawnWholeOnOneRow) {
    window->resize(1000, 700);
    for (int i = 0; i <= 60; ++i) feed(makeCycle(i, {{1, 1.0f, 3.3f}}));
    for (double at : {10.0, 30.0, 60.0}) {
        trends::TrendEvent event;
        event.utcSeconds = kEpoch + at;
        event.name = QStringLiteral("rail low fired");
        window->addEvent(event);
    }
    trends::TrendPlots& plots = drawn();
    const QRect area = plots.rectFor(trends::Quantity::Current)->rect();
    const std::vector<ShownName> shown = shownNames(plots);
    ASSERT_EQ(shown.size(), 3U);
    for (const ShownName& s : shown) {
        EXPECT_EQ(s.rect.top(), shown[0].rect.top());
        EXPECT_TRUE(QRectF(area).contains(s.rect)) << "cut off at " << s.rect.left() << ".." << s.rect.right();
    }
}

// The time column shows the whole time, and a capture's long path keeps its
// start and its file name, the whole of it in the tooltip.
TEST_F(EventMarksTest, TheListShowsWholeTimesAndElidesLongNamesInTheMiddle) {
    window->resize(1000, 700);
    trends::TrendEvent note;
    note.utcSeconds = kEpoch + 5.25;
    note.name = QStringLiteral(
        "overcurrent 1: capture /home/lab/recordings/bench-7/long-running-load-test/"
        "run-overcurrent_1-20261213T164941.948Z.csv (7 cycles)");
    note.marked = false;
    window->addEvent(note);
    trends::TrendEvent fired;
    fired.utcSeconds = kEpoch + 5.25;
    fired.name = QStringLiteral("overcurrent 1 fired");
    fired.circuit = 1;
    fired.value = QStringLiteral("5.999999");
    window->addEvent(fired);
    QCoreApplication::processEvents();

    auto* table = window->events().findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    const QFontMetrics metrics(table->font());
    for (int column : {0, 3}) {
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString text = table->item(row, column)->text();
            EXPECT_GE(table->columnWidth(column), metrics.horizontalAdvance(text))
                << "column " << column << " cuts " << text.toStdString();
        }
    }
    EXPECT_EQ(table->item(0, 0)->text(), "2026-12-13T11:40:06.250Z");
    EXPECT_EQ(table->textElideMode(), Qt::ElideMiddle);
    EXPECT_LT(table->columnWidth(1), metrics.horizontalAdvance(note.name)) << "the path is shorter than assumed";
    EXPECT_EQ(table->item(0, 1)->toolTip(), note.name);
    EXPECT_EQ(window->events().text().split('\n')[0].split('\t')[1], note.name);
}

// Times round to the nearest millisecond on both sides of 1970: a clock set
// wrong, or a recording read back, can put an event before it.
TEST_F(EventMarksTest, TheListRoundsTimesBeforeNineteenSeventyToTheNearestMillisecond) {
    trends::TrendEvent early;
    early.utcSeconds = -0.0006;
    early.name = QStringLiteral("started");
    window->addEvent(early);
    auto* table = window->events().findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->item(0, 0)->text().toStdString(), "1969-12-31T23:59:59.999Z");
}

}  // namespace
