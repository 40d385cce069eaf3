// How plots and statistics table share the Trends window at its default
// size (1000 x 700): every chosen circuit's row shown, nothing scrolled
// sideways, and the plots' share kept as the window changes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include "record/range_statistics.h"
#include "window_fixture.h"

namespace {

using trendstest::makeCycle;

class TableLayoutTest : public TrendWindowFixture {
protected:
    // Ten cycles of circuits 1..count.
    void feedCircuits(int count) {
        for (int i = 0; i < 10; ++i) {
            record::Cycle c = makeCycle(i, {{1, 1.0f, 12.0f},
                                            {2, 2.0f, 12.0f},
                                            {3, 0.5f, 5.0f},
                                            {4, 1.5f, 24.0f},
                                            {5, 0.2f, 3.3f},
                                            {6, 3.0f, 48.0f}});
            c.chosen = static_cast<uint8_t>((1U << count) - 1);
            feed(c);
        }
        drawn();
        QCoreApplication::processEvents();
    }
    double plotsShare() const {
        const QList<int> sizes = window->splitter().sizes();
        return static_cast<double>(sizes[0]) / (sizes[0] + sizes[1]);
    }
    // Every row of the table within its viewport, none scrolled away.
    void expectAllRowsShown() {
        const trends::StatisticsTable& table = window->table();
        EXPECT_EQ(table.verticalScrollBar()->maximum(), 0);
        const int last = table.rowCount() - 1;
        if (last >= 0) {
            EXPECT_LE(table.rowViewportPosition(last) + table.rowHeight(last), table.viewport()->height());
        }
    }
};

TEST_F(TableLayoutTest, EveryChosenCircuitsRowIsShownAtTheDefaultSize) {
    ASSERT_EQ(window->size(), QSize(1000, 700));
    for (int circuits : {2, 3, 6}) {
        SCOPED_TRACE(circuits);
        session.clearStatistics();
        feedCircuits(circuits);
        ASSERT_EQ(window->table().rowCount(), circuits);
        expectAllRowsShown();
        // Up to three rows the plots keep the height a value is read at.
        if (circuits > 3) continue;
        for (trends::Quantity q : {trends::Quantity::Current, trends::Quantity::Voltage}) {
            EXPECT_GE(window->plots().rectFor(q)->height(), trends::TrendWindow::kDefaultPlotHeight);
        }
    }
}

TEST_F(TableLayoutTest, PlotsKeepTheirShareUnlessTheUserDragsTheSplitter) {
    feedCircuits(6);
    const double share = plotsShare();
    window->resize(1000, 520);
    QCoreApplication::processEvents();
    EXPECT_GE(plotsShare(), share - 0.01);
    window->resize(1000, 900);
    QCoreApplication::processEvents();
    EXPECT_GE(plotsShare(), share - 0.01);
    expectAllRowsShown();
    // The events list takes its room from the table, not from the plots.
    window->resize(1000, 700);
    window->addEvent({history.at(5).utcSeconds, QStringLiteral("overcurrent 1 fired"), 1, QStringLiteral("1.2 A")});
    QCoreApplication::processEvents();
    EXPECT_GE(plotsShare(), share - 0.01);

    // A share the user drags to stays through a resize.
    QSplitter& splitter = window->splitter();
    QSplitterHandle* handle = splitter.handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    // (QTest's move carries no pressed button, which the handle looks for.)
    const QPoint to = grip + QPoint(0, 60);
    QMouseEvent drag(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &drag);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, to);
    const double chosen = plotsShare();
    ASSERT_GT(chosen, share + 0.05);
    window->resize(1000, 720);
    QCoreApplication::processEvents();
    EXPECT_GT(plotsShare(), chosen - 0.02);
}

// Six circuits with missed values, as a day of acquisition gives them: the
// table fits the window's width, and no count or figure is cut.
TEST_F(TableLayoutTest, TableFitsTheDefaultWidthWithMissedCounts) {
    trends::StatisticsTable& table = window->table();
    const auto figures = [](uint64_t n, uint64_t missedI, uint64_t missedV, double charge) {
        record::RangeFigures f;
        for (int c = 1; c <= measure::kCircuitCount; ++c) {
            record::CircuitStatistics s;
            s.current = {n, 0, missedI, -1.234, 1.234, -0.5, 0.0123};
            s.voltage = {n, 0, missedV, 11.5, 24.5, 12.25, 0.125};
            s.chargeAh = charge;
            s.energyWh = charge * 12;
            s.acquiringSeconds = 160200;
            f.circuits[static_cast<std::size_t>(c - 1)] = s;
        }
        return f;
    };
    table.refresh(figures(123456, 12, 3, -12.5678));
    QCoreApplication::processEvents();
    EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0);
    int total = 0;
    for (int column = 0; column < table.columnCount(); ++column) total += table.columnWidth(column);
    EXPECT_LE(total, table.viewport()->width());
    // Cells keep their text whole: as wide as the delegate asks for them. The
    // circuit's device name may give way, its number not.
    const QAbstractItemView& view = table;
    for (int column = 1; column < table.columnCount(); ++column) {
        EXPECT_GE(table.columnWidth(column), view.sizeHintForColumn(column))
            << table.item(0, column)->text().toStdString();
    }
    EXPECT_GE(table.columnWidth(0), table.iconSize().width() + table.fontMetrics().horizontalAdvance("6 …"));

    // Far more than that still does not scroll sideways.
    table.refresh(figures(99999999, 1234567, 7654321, -123456.789));
    QCoreApplication::processEvents();
    EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0);
}

}  // namespace
