// A recording window with a second recording over it as a reference: its
// traces dashed in the circuits' colours from the common start, a table of
// both recordings' figures and their difference, and back to the normal view
// when the reference is removed.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>

#include "lookback/recording_reader.h"
#include "lookback/recording_statistics.h"
#include "record/session.h"
#include "trends/circuit_style.h"
#include "trends/comparison_table.h"
#include "trends/cursors.h"
#include "trends/recording_load.h"
#include "trends/recording_loading.h"
#include "trends/recording_window.h"
#include "trends/statistics_table.h"
#include "trends/trend_plots.h"

namespace {

// A row a second from `start` (hh:mm on 2026-12-13), circuits 1 and 4,
// values that change from row to row by `step`.
std::string recordingText(const char* day, const char* hourMinute, int rows, double step) {
    std::string text = "# currentsense 0.1.0\n# link: simulated\n# started: " + std::string(day) + "T" + hourMinute +
                       ":00.000Z\n# Gain: 25\n"
                       "# circuit 1: currentFactor=2 voltageFactor=25.87 currentOffset=0 voltageOffset=0\n"
                       "time_utc,elapsed_s,I1_A,V1_V,I4_A,V4_V\n";
    for (int i = 0; i < rows; ++i) {
        // 160 bytes holds a row of these widths; snprintf truncates rather than overflows if it
        // ever doesn't.
        char row[160];
        // Row i is i seconds past the start minute, so rows must stay under 60 to keep the seconds
        // field valid. Circuit 1's current rises and its voltage falls by step each row, circuit
        // 4's current cycles over three values and its voltage stays 3.3. With step 0.1, row 2
        // reads 1.200, 11.800, 0.700, 3.300.
        std::snprintf(row, sizeof row, "%sT%s:%02d.000Z,%d.000,%.3f,%.3f,%.3f,%.3f\n", day, hourMinute, i, i,
                      1.0 + step * i, 12.0 - step * i, 0.5 + step * (i % 3), 3.3);
        text += row;
    }
    return text;
}

using trendstest::loadRecording;
using Loaded = trendstest::LoadedRecording;

class Comparison : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string a = dir.filePath(QStringLiteral("a.csv")).toStdString();
        const std::string b = dir.filePath(QStringLiteral("b.csv")).toStdString();
        // The reference is a day later, longer, and draws more current.
        std::ofstream(a) << recordingText("2026-12-13", "11:40", 10, 0.1);
        // The reference has 14 rows to the recording's 10, and a larger step, so its figures
        // differ from the recording's.
        std::ofstream(b) << recordingText("2026-12-14", "08:15", 14, 0.25);
        recording = loadRecording(a);
        reference = loadRecording(b);
        // A fatal failure in SetUp keeps the test body from running on a recording that didn't
        // load.
        ASSERT_TRUE(recording.reader && reference.reader);
        window = std::make_unique<trends::RecordingWindow>(recording.reader, recording.session);
        window->show();
    }

    QTemporaryDir dir;
    Loaded recording;
    Loaded reference;
    std::unique_ptr<trends::RecordingWindow> window;
};

// Milliseconds become seconds, the unit the plot keys are compared in.
double startOf(const Loaded& loaded) { return static_cast<double>(loaded.reader->recording().utcMs.front()) / 1000.0; }

// Circuits 1 and 4 each get a current graph and a voltage graph for the reference, found by object
// name. The reference's clock is a day later, yet its points are shifted so that its first row
// lies on the recording's start.
TEST_F(Comparison, TheReferenceIsDrawnDashedInTheCircuitsColourFromTheSameStart) {
    window->setReference(reference.reader, reference.session);
    QTest::qWait(20);  // the picture the window draws of itself
    trends::TrendPlots& plots = window->plots();
    for (int circuit : {1, 4}) {
        for (trends::Quantity q : {trends::Quantity::Current, trends::Quantity::Voltage}) {
            const QString name =
                QStringLiteral("referenceGraph%1%2").arg(circuit).arg(q == trends::Quantity::Current ? 'I' : 'V');
            auto* graph = plots.findChild<QCPGraph*>(name);
            ASSERT_NE(graph, nullptr) << name.toStdString();
            EXPECT_EQ(graph->pen().style(), Qt::DashLine);
            EXPECT_EQ(graph->pen().color().rgb(), trends::circuitColour(circuit).rgb());
            EXPECT_LT(graph->pen().color().alpha(), 255);  // lighter than the recording's own
            ASSERT_FALSE(graph->data()->isEmpty());
            // The reference's first row stands where the recording's does.
            EXPECT_DOUBLE_EQ(graph->data()->begin()->key, startOf(recording));
        }
    }
    const lookback::Recording& ref = reference.reader->recording();
    // Only time is shifted: the first point keeps the reference's first stored current.
    EXPECT_FLOAT_EQ(
        static_cast<float>(plots.findChild<QCPGraph*>(QStringLiteral("referenceGraph1I"))->data()->begin()->value),
        ref.current[0][0]);
    QCPAxis* time = plots.rectFor(trends::Quantity::Voltage)->axis(QCPAxis::atBottom);
    // With a reference shown, the time axis gives elapsed time rather than clock time.
    EXPECT_TRUE(time->label().startsWith(QStringLiteral("Elapsed time"))) << time->label().toStdString();
    // Its ticks count from the common start: 0:00:00 there, whatever the clock said.
    QVector<double> ticks;
    QVector<QString> labels;
    // Asking the ticker directly for ticks over the first 9 s checks its labels without reading
    // them off the drawn plot.
    time->ticker()->generate(QCPRange(startOf(recording), startOf(recording) + 9), QLocale::c(), QLatin1Char('g'), 6,
                             ticks, nullptr, &labels);
    ASSERT_FALSE(ticks.isEmpty());
    EXPECT_DOUBLE_EQ(ticks.front(), startOf(recording));
    EXPECT_EQ(labels.front(), QStringLiteral("0:00:00"));
}

// Each recording's own figures over the same stretch of each, as the
// recording's reader works them out, and the recording's less the reference's.
TEST_F(Comparison, TheTableHasBothRecordingsFiguresAndTheirDifference) {
    // The first and last indices are inclusive row ranges: the whole case covers all 10 and 14
    // rows. Both files hold one row a second and are aligned at the recording's start, so cursors
    // at 2 s and 6 s pick rows 2 to 6 of each.
    window->setReference(reference.reader, reference.session);
    const lookback::Recording& mine = recording.reader->recording();
    const lookback::Recording& theirs = reference.reader->recording();
    struct Case {
        const char* what;
        bool betweenCursors;
        std::size_t mineFirst, mineLast, theirsFirst, theirsLast;
    };
    const Case cases[] = {
        {"whole", false, 0, 9, 0, 13},
        {"between cursors at 2 s and 6 s", true, 2, 6, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.betweenCursors) {
            window->setStatisticsMode(trends::TrendWindow::StatisticsMode::BetweenCursors);
            window->cursors().setTime(trends::Cursors::A, startOf(recording) + 2.0);
            window->cursors().setTime(trends::Cursors::B, startOf(recording) + 6.0);
            auto* readout = window->findChild<QLabel*>(QStringLiteral("cursorReadout"));
            // The readout gives times from the start, and Δt = 6 − 2 = 4 s.
            EXPECT_EQ(readout->text(), QString::fromUtf8("A 0:00:02.000 · B 0:00:06.000 · Δt 0:00:04.000"));
        }
        // The expected figures come from the readers' own statistics over the same rows, so the
        // table is checked against that calculation rather than against fixed numbers.
        const record::Statistics a = lookback::statisticsOver(mine, c.mineFirst, c.mineLast);
        const record::Statistics b = lookback::statisticsOver(theirs, c.theirsFirst, c.theirsLast);
        trends::ComparisonTable* table = window->comparison();
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->rowCount(), 2);
        for (int circuit : {1, 4}) {
            const int row = table->rowOf(circuit);
            ASSERT_GE(row, 0);
            // Cells keep their unrounded figure under Qt::UserRole, so the exact comparisons below
            // don't depend on how the text is formatted.
            const auto figure = [&](int column) { return table->item(row, column)->data(Qt::UserRole).toDouble(); };
            const record::CircuitStatistics x = a.circuit(circuit), y = b.circuit(circuit);
            EXPECT_DOUBLE_EQ(figure(trends::ComparisonTable::kCurrent), x.current.mean);
            EXPECT_DOUBLE_EQ(figure(trends::ComparisonTable::kReferenceCurrent), y.current.mean);
            // Each difference is the recording's figure less the reference's, in that order.
            EXPECT_DOUBLE_EQ(figure(trends::ComparisonTable::kCurrentDifference), x.current.mean - y.current.mean);
            EXPECT_DOUBLE_EQ(figure(trends::ComparisonTable::kVoltageDifference), x.voltage.mean - y.voltage.mean);
            EXPECT_DOUBLE_EQ(figure(trends::ComparisonTable::kCharge), x.chargeAh);
            EXPECT_DOUBLE_EQ(figure(trends::ComparisonTable::kReferenceCharge), y.chargeAh);
            EXPECT_DOUBLE_EQ(figure(trends::ComparisonTable::kChargeDifference), x.chargeAh - y.chargeAh);
            EXPECT_NE(x.chargeAh, y.chargeAh);  // the fixture tells them apart
        }
    }
}

// The test first notes everything a reference changes: the statistics text, the end of the visible
// window, the graph count, the time label and the window title. Each must come back to its earlier
// value once the reference is removed.
TEST_F(Comparison, RemovingTheReferenceRestoresTheNormalView) {
    const QString statistics = window->table().tabSeparatedText();
    const double shownUntil = window->plots().visibleWindow().to;
    const int graphs = window->plots().graphCount();
    QCPAxis* time = window->plots().rectFor(trends::Quantity::Voltage)->axis(QCPAxis::atBottom);
    const QString label = time->label();
    const QString title = window->windowTitle();

    window->setReference(reference.reader, reference.session);
    EXPECT_GT(window->plots().graphCount(), graphs);
    // The whole of the longer reference is in view (its 14 rows to the recording's 10).
    EXPECT_DOUBLE_EQ(window->plots().visibleWindow().to, startOf(recording) + 13.0);
    EXPECT_NE(window->windowTitle(), title);
    auto* remove = window->findChild<QPushButton*>(QStringLiteral("removeReferenceButton"));
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isVisible());
    // The reference is removed through its button, so the button's connection is tested along with
    // the removal.
    remove->click();

    EXPECT_FALSE(window->hasReference());
    EXPECT_EQ(window->plots().graphCount(), graphs);
    EXPECT_EQ(window->plots().findChild<QCPGraph*>(QStringLiteral("referenceGraph1I")), nullptr);
    // No ComparisonTable is left as a child of the window.
    EXPECT_EQ(window->findChild<trends::ComparisonTable*>(), nullptr);
    EXPECT_EQ(time->label(), label);
    // The date-time ticker is back in place of the elapsed-time one.
    EXPECT_TRUE(time->ticker().dynamicCast<QCPAxisTickerDateTime>());
    EXPECT_EQ(window->table().tabSeparatedText(), statistics);
    EXPECT_DOUBLE_EQ(window->plots().visibleWindow().to, shownUntil);
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_FALSE(remove->isVisible());
}

}  // namespace
