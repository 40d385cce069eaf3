// The two cursors of the Trends window: shown by the button or C, moved by
// keys and by dragging, and the statistics table between them.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "record/range_statistics.h"
#include "trends/cursors.h"
#include "trends/figure_texts.h"
#include "window_fixture.h"

namespace {

using trends::Cursors;
using trendstest::makeCycle;

class CursorsTest : public TrendWindowFixture {
protected:
    // 100 cycles a second apart, a PAUSE of a minute, 50 more; circuit 1's
    // current misses every tenth reply.
    void feedRun() {
        for (int i = 0; i < 150; ++i) {
            const double seconds = i < 100 ? i : 60.0 + i;
            record::Cycle c = makeCycle(
                seconds, {{1, 1.0f + 0.01f * static_cast<float>(i % 13), 12.0f}, {3, 2.0f, 5.0f}}, 1, i < 100 ? 1 : 2);
            c.loads[0].currentMissing = i % 10 == 5;
            feed(c);
        }
        drawn();
    }
    Cursors& cursors() { return window->cursors(); }
    trends::TrendPlots& plots() { return window->plots(); }
    double sampleTime(std::size_t i) const { return history.at(i).utcSeconds; }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&plots(), static_cast<Qt::Key>(k), modifiers);
    }
    void showWithC() {
        window->activateWindow();
        plots().setFocus();
        key(Qt::Key_C);
    }
};

TEST_F(CursorsTest, CShowsThemAtThirdsOfTheViewAndTheKeysMoveTheSelectedOne) {
    feedRun();
    const trends::TimeWindow view = plots().visibleWindow();
    const double width = view.to - view.from;
    showWithC();
    ASSERT_TRUE(cursors().shown());
    EXPECT_TRUE(window->findChild<QPushButton*>("cursorsButton")->isChecked());
    EXPECT_DOUBLE_EQ(cursors().time(Cursors::A), view.from + width / 3);
    EXPECT_DOUBLE_EQ(cursors().time(Cursors::B), view.from + 2 * width / 3);
    EXPECT_EQ(cursors().selected(), Cursors::A);

    // One cycle: onto the next sample, then the one after; back onto the
    // sample before. The plots do not pan meanwhile.
    const std::size_t next = history.lowerBound(cursors().time(Cursors::A));
    key(Qt::Key_Right);
    EXPECT_EQ(cursors().time(Cursors::A), sampleTime(next));
    key(Qt::Key_Right);
    EXPECT_EQ(cursors().time(Cursors::A), sampleTime(next + 1));
    key(Qt::Key_Left);
    EXPECT_EQ(cursors().time(Cursors::A), sampleTime(next));
    EXPECT_EQ(plots().visibleWindow().from, view.from);
    // Past the newest sample a step goes no further.
    cursors().setTime(Cursors::A, sampleTime(history.size() - 1));
    key(Qt::Key_Right);
    EXPECT_EQ(cursors().time(Cursors::A), sampleTime(history.size() - 1));

    // B selected; Shift moves it a tenth of the view.
    key(Qt::Key_B);
    EXPECT_EQ(cursors().selected(), Cursors::B);
    const double b = cursors().time(Cursors::B);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NEAR(cursors().time(Cursors::B), b + width / 10, 1e-6);
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_NEAR(cursors().time(Cursors::B), b - width / 10, 1e-6);

    // C again hides them, and the arrows pan the plots again.
    key(Qt::Key_C);
    EXPECT_FALSE(cursors().shown());
    key(Qt::Key_Left);
    EXPECT_LT(plots().visibleWindow().from, view.from);
}

TEST_F(CursorsTest, DraggingALineMovesThatCursorAndNotTheView) {
    feedRun();
    window->findChild<QPushButton*>("cursorsButton")->click();
    plots().replot(QCustomPlot::rpImmediateRefresh);
    QCPAxis* time = plots().rectFor(trends::Quantity::Current)->axis(QCPAxis::atBottom);
    const trends::TimeWindow view = plots().visibleWindow();
    const int y = plots().rectFor(trends::Quantity::Voltage)->center().y();
    const int bx = static_cast<int>(std::lround(time->coordToPixel(cursors().time(Cursors::B))));

    QTest::mousePress(&plots(), Qt::LeftButton, Qt::NoModifier, QPoint(bx + 3, y));
    EXPECT_EQ(cursors().selected(), Cursors::B);
    QTest::mouseMove(&plots(), QPoint(bx + 60, y));
    QTest::mouseRelease(&plots(), Qt::LeftButton, Qt::NoModifier, QPoint(bx + 60, y));
    EXPECT_NEAR(cursors().time(Cursors::B), time->pixelToCoord(bx + 60), 1e-6);
    EXPECT_EQ(plots().visibleWindow().from, view.from);
    EXPECT_EQ(plots().visibleWindow().to, view.to);

    // The line shows both times and the interval between them.
    cursors().setTime(Cursors::A, sampleTime(10));
    cursors().setTime(Cursors::B, sampleTime(10) + 83.25);
    const auto* readout = window->findChild<QLabel*>("cursorReadout");
    ASSERT_NE(readout, nullptr);
    EXPECT_TRUE(readout->isVisible());
    EXPECT_TRUE(
        QRegularExpression(QString::fromUtf8("^A \\d\\d:\\d\\d:\\d\\d\\.\\d{3} · B \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "
                                             "· Δt 0:01:23\\.250$"))
            .match(readout->text())
            .hasMatch())
        << readout->text().toStdString();
}

TEST_F(CursorsTest, BetweenCursorsTableShowsTheRangeAndCopyCopiesIt) {
    feedRun();
    auto* mode = window->findChild<QComboBox*>("statisticsModeBox");
    ASSERT_NE(mode, nullptr);
    // Choosing the range shows the cursors it needs.
    window->setStatisticsMode(trends::TrendWindow::StatisticsMode::BetweenCursors);
    EXPECT_TRUE(cursors().shown());
    EXPECT_EQ(mode->currentText(), "Between cursors");
    // The n column fits the range's count, not the run's wider one before.
    trends::StatisticsTable& table = window->table();
    const QAbstractItemView& view = table;
    EXPECT_EQ(table.item(table.rowOf(1), 1)->text(), "27 · 3 I missed");
    EXPECT_LE(table.columnWidth(1), view.sizeHintForColumn(1) + 12);

    // Across the pause: samples 90..109.
    cursors().setTime(Cursors::A, sampleTime(90));
    cursors().setTime(Cursors::B, sampleTime(109));
    record::RangeStatistics ranges;
    ranges.update(history);
    const record::RangeFigures expected = ranges.over(history, 90, 109);
    ASSERT_EQ(table.rowCount(), 2);
    const int row = table.rowOf(1);
    EXPECT_EQ(table.item(row, 1)->text(), "18 · 2 I missed");
    EXPECT_EQ(table.item(row, 10)->text(), trends::chargeText(expected.circuit(1).chargeAh));
    // Nineteen intervals, one of them the pause, left out.
    EXPECT_EQ(table.item(row, 12)->text(), trends::durationText(18));
    EXPECT_EQ(table.item(row, 12)->text(), trends::durationText(expected.circuit(1).acquiringSeconds));

    // A step of the selected cursor (A) narrows the range at once.
    cursors().step(1);
    EXPECT_EQ(table.item(row, 1)->text(), "17 · 2 I missed");

    QApplication::clipboard()->clear();
    window->findChild<QPushButton*>("copyButton")->click();
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1].split('\t').value(1), "17 · 2 I missed");
    EXPECT_EQ(lines[2].split('\t').value(1), "19");

    // No sample between them: no rows. Hidden cursors: the run's figures.
    cursors().setTime(Cursors::A, sampleTime(99) + 1);
    cursors().setTime(Cursors::B, sampleTime(99) + 2);
    EXPECT_EQ(table.rowCount(), 0);
    window->findChild<QPushButton*>("cursorsButton")->click();
    EXPECT_EQ(mode->currentText(), "Whole run");
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.item(table.rowOf(3), 1)->text(), "150");
}

}  // namespace
