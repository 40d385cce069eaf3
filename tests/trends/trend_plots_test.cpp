/*
 * Checks what the trend window's two time plots, current above and voltage below, show for the
 * cycles fed to it. Each test feeds cycles into the fixture's history and statistics with feed,
 * then calls drawn() to get the TrendPlots. It reads back graph points, axis ranges, legend
 * entries and shaded rect items, and compares them with the history samples or with
 * trends::limitBands. User input reaches the plots as synthetic wheel, mouse and key events, and
 * the table selection is driven through window->table(). One test grabs the real screen to count
 * trace-coloured pixels after each kind of replot request.
 */
#include <gtest/gtest.h>

#include <QScreen>
#include <QWheelEvent>
#include <cmath>
#include <functional>

#include "trends/circuit_style.h"
#include "trends/limit_bands.h"
#include "window_fixture.h"

namespace {

using trends::Quantity;
using trends::TimeSpan;
using trendstest::kEpoch;
using trendstest::makeCycle;
using trendstest::readoutCycle;

// Copies a graph's whole data container into a vector so a test can index it and compare sizes;
// NaN points, which mark breaks, are kept in the copy.
std::vector<QCPGraphData> pointsOf(const QCPGraph* g) { return {g->data()->constBegin(), g->data()->constEnd()}; }

// Counts NaN-valued points: each one is a break the trace does not draw across, so the count is
// the number of gaps.
int breaksIn(const QCPGraph* g) {
    int n = 0;
    for (const QCPGraphData& p : pointsOf(g)) n += std::isnan(p.value) ? 1 : 0;
    return n;
}

using TrendPlotsTest = TrendWindowFixture;

// Ten readout cycles at 1.3 s spacing; only the circuits in the mask should get points, one per
// cycle, in the order of the history samples.
TEST_F(TrendPlotsTest, TracesCarryTheReadoutsOfTheChosenCircuits) {
    core::PanelState s;
    core::LoadDefaultCal(s);
    // Circuit c is chosen when bit c-1 is set: bits 0, 2 and 5 are set here, which gives circuits
    // 1, 3 and 6.
    const uint8_t chosen = 0b100101;  // circuits 1, 3 and 6
    for (int i = 0; i < 10; ++i) {
        s.VoltageReadCH00 = 0.5 + 0.1 * i;
        s.VoltageReadCH01 = 0.4;
        s.VoltageReadCH04 = 1.1;
        s.VoltageReadCH05 = 0.5 + 0.01 * i;
        s.VoltageReadCH14CH15 = -0.05 * i;
        s.VoltageReadCH09 = 1.2;
        feed(readoutCycle(i * 1.3, s, chosen));
    }
    trends::TrendPlots& plots = drawn();
    for (int c = 1; c <= 6; ++c) {
        // Same bit test as the mask: for c = 3, (0b100101 >> 2) & 1 is 1, so circuit 3 is chosen.
        const bool isChosen = ((chosen >> (c - 1)) & 1U) != 0;
        for (Quantity q : {Quantity::Current, Quantity::Voltage}) {
            const std::vector<QCPGraphData> points = pointsOf(plots.graphFor(c, q));
            // Unchosen circuits keep empty graphs rather than having no graph, since graphFor is
            // called for all six.
            ASSERT_EQ(points.size(), isChosen ? 10U : 0U) << "circuit " << c;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const record::Sample& sample = history.at(i);
                EXPECT_DOUBLE_EQ(points[i].key, sample.utcSeconds);
                // Exact equality: the trace carries the stored sample value unchanged, not a value
                // computed again from the readouts.
                EXPECT_EQ(points[i].value, q == Quantity::Current ? sample.current[c - 1] : sample.voltage[c - 1]);
            }
        }
    }
    // Spot check against the formula itself: circuit 1's current is CH00 x I1.
    EXPECT_FLOAT_EQ(pointsOf(plots.graphFor(1, Quantity::Current)).back().value, 1.4f * 2.0f);

    // Legend names in legend order, read through each item's plottable.
    QStringList legend;
    for (int i = 0; i < plots.legend->itemCount(); ++i) {
        legend << static_cast<QCPPlottableLegendItem*>(plots.legend->item(i))->plottable()->name();
    }
    // Only the three chosen circuits appear, in circuit order.
    EXPECT_EQ(legend, QStringList({"1 QZA4470KVT4", "3 QZB558WNP6", "6 QZE5590-1KJR"}));
    // Both traces of a circuit share one colour, so the upper and lower plots can be matched by
    // eye.
    EXPECT_EQ(plots.graphFor(3, Quantity::Current)->pen().color(), trends::circuitColour(3));
    EXPECT_EQ(plots.graphFor(3, Quantity::Voltage)->pen().color(), trends::circuitColour(3));
}

// Circuit 1 gets two blocks of five cycles separated by a pause, then a third block holds only
// circuit 2.
TEST_F(TrendPlotsTest, APauseLeavesAGapAndANewRunStartsNewTraces) {
    for (int i = 0; i < 5; ++i) feed(makeCycle(i, {{1, 1.0f, 12.0f}}, 1, 1));
    for (int i = 0; i < 5; ++i) feed(makeCycle(20 + i, {{1, 1.5f, 12.0f}}, 1, 2));  // after PAUSE, START
    for (int i = 0; i < 5; ++i) feed(makeCycle(40 + i, {{2, 7.0f, 24.0f}}, 2, 3));  // after RESET, START
    trends::TrendPlots& plots = drawn();

    const std::vector<QCPGraphData> one = pointsOf(plots.graphFor(1, Quantity::Current));
    // Five points, one NaN break at index 5, then five more; the third block adds nothing to
    // circuit 1.
    ASSERT_EQ(one.size(), 11U);
    EXPECT_TRUE(std::isnan(one[5].value));
    // The voltage trace breaks at the same point, exactly once.
    EXPECT_EQ(breaksIn(plots.graphFor(1, Quantity::Voltage)), 1);
    const std::vector<QCPGraphData> two = pointsOf(plots.graphFor(2, Quantity::Current));
    ASSERT_EQ(two.size(), 5U);
    // Circuit 2's trace starts at history index 10, the first cycle of the third block, with no
    // leading break.
    EXPECT_DOUBLE_EQ(two.front().key, history.at(10).utcSeconds);
    // One entry each for circuits 1 and 2; circuit 1 keeps its entry after the new run starts.
    EXPECT_EQ(plots.legend->itemCount(), 2);
}

// 100 cycles one second apart with a one-minute span: while following, the window ends on the
// newest sample and is exactly 60 s wide.
TEST_F(TrendPlotsTest, FollowsTheNewestCycleUntilTheUserZoomsOrPans) {
    window->setSpan(TimeSpan::OneMinute);
    for (int i = 0; i < 100; ++i) feed(makeCycle(i, {{1, 1.0f, 12.0f}}));
    trends::TrendPlots& plots = drawn();
    EXPECT_TRUE(plots.following());
    EXPECT_DOUBLE_EQ(plots.visibleWindow().to, history.newest().utcSeconds);
    EXPECT_DOUBLE_EQ(plots.visibleWindow().to - plots.visibleWindow().from, 60.0);

    // A wheel turn over the upper plot zooms the shared time axis.
    const QPointF inside = plots.rectFor(Quantity::Current)->rect().center();
    // An angle delta of 120 is one wheel notch forward, sent straight to the widget at the centre
    // of the current plot; it zooms in, so the window ends up narrower than 60 s.
    QWheelEvent wheel(inside, plots.mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&plots, &wheel);
    // Any zoom stops following.
    EXPECT_FALSE(plots.following());
    const trends::TimeWindow zoomed = plots.visibleWindow();
    EXPECT_LT(zoomed.to - zoomed.from, 60.0);
    // The time axis is shared: the voltage plot's bottom axis takes the same range as the one
    // zoomed.
    EXPECT_EQ(plots.rectFor(Quantity::Voltage)->axis(QCPAxis::atBottom)->range(),
              plots.rectFor(Quantity::Current)->axis(QCPAxis::atBottom)->range());

    // While not following, a new cycle leaves the start of the window where the zoom put it.
    feed(makeCycle(100, {{1, 1.0f, 12.0f}}));
    drawn();
    EXPECT_DOUBLE_EQ(plots.visibleWindow().from, zoomed.from);

    // A double-click in the plot resumes following.
    QTest::mouseDClick(&plots, Qt::LeftButton, Qt::NoModifier, inside.toPoint());
    EXPECT_TRUE(plots.following());
    EXPECT_DOUBLE_EQ(plots.visibleWindow().to, history.newest().utcSeconds);

    // From the keyboard: arrows pan, Home follows again.
    plots.setFocus();
    // Left arrow pans back in time, which stops following and leaves the window ending before the
    // newest sample.
    QTest::keyClick(&plots, Qt::Key_Left);
    EXPECT_FALSE(plots.following());
    EXPECT_LT(plots.visibleWindow().to, history.newest().utcSeconds);
    // Home resumes following.
    QTest::keyClick(&plots, Qt::Key_Home);
    EXPECT_TRUE(plots.following());
}

// 5000 cycles 1.3 s apart with the span set to All: the window runs from the oldest sample held to
// the newest one.
TEST_F(TrendPlotsTest, AllShowsTheWholeHistory) {
    for (int i = 0; i < 5000; ++i) feed(makeCycle(i * 1.3, {{1, 1.0f, 12.0f}}));
    window->setSpan(TimeSpan::All);
    const trends::TimeWindow w = drawn().visibleWindow();
    EXPECT_DOUBLE_EQ(w.from, history.at(0).utcSeconds);
    EXPECT_DOUBLE_EQ(w.to, history.newest().utcSeconds);
}

// Current steps through 2.0 to 2.4 (i % 5 gives 0..4 tenths), so the fitted axis must sit just
// outside those values, by less than 0.1 on each side.
TEST_F(TrendPlotsTest, ValueAxesFitTheVisibleDataUnlessLocked) {
    window->setSpan(TimeSpan::OneMinute);
    for (int i = 0; i < 30; ++i) feed(makeCycle(i, {{2, 2.0f + 0.1f * (i % 5), 30.0f}}));
    trends::TrendPlots& plots = drawn();
    const QCPRange current = plots.rectFor(Quantity::Current)->axis(QCPAxis::atLeft)->range();
    EXPECT_LT(current.lower, 2.0);
    EXPECT_GT(current.lower, 1.9);
    EXPECT_GT(current.upper, 2.4);
    EXPECT_LT(current.upper, 2.5);
    const QCPRange voltage = plots.rectFor(Quantity::Voltage)->axis(QCPAxis::atLeft)->range();
    // Voltage is a constant 30 V, yet the axis must still have a nonzero height that contains it.
    EXPECT_TRUE(voltage.contains(30.0) && voltage.size() > 0);

    // While locked, a 9 A reading far above the fitted range leaves the current axis exactly as it
    // was.
    plots.setYLocked(true);
    feed(makeCycle(31, {{2, 9.0f, 50.0f}}));
    drawn();
    EXPECT_EQ(plots.rectFor(Quantity::Current)->axis(QCPAxis::atLeft)->range(), current);
    // Unlocking refits at once, with no drawn() call, so the axis now reaches above 9 A.
    plots.setYLocked(false);
    EXPECT_GT(plots.rectFor(Quantity::Current)->axis(QCPAxis::atLeft)->range().upper, 9.0);
}

// The shaded bands of the selected circuit, read back from the plot items.
std::vector<trends::LimitBand> shadedBands(trends::TrendPlots& plots) {
    std::vector<trends::LimitBand> out;
    for (int i = 0; i < plots.itemCount(); ++i) {
        // Every QCPItemRect on the plot is taken as a band. Its quantity comes from the axis rect
        // it is clipped to, and its severity from the brush: green above 128 counts as a warning
        // band, anything else as beyond the limit.
        auto* rect = qobject_cast<QCPItemRect*>(plots.item(i));
        if (rect == nullptr) continue;
        const Quantity q =
            rect->clipAxisRect() == plots.rectFor(Quantity::Current) ? Quantity::Current : Quantity::Voltage;
        const bool warning = rect->brush().color().green() > 128;
        // In plot coordinates y grows upward, so the bottom-right corner gives the low limit and
        // the top-left corner the high one.
        out.push_back({q, warning ? trends::Severity::Warning : trends::Severity::Beyond,
                       rect->bottomRight->coords().y(), rect->topLeft->coords().y()});
    }
    return out;
}

// Circuits 4 and 5 are fed; with nothing selected no band is drawn.
TEST_F(TrendPlotsTest, LimitBandsOfTheSelectedCircuitSitAtItsLimits) {
    for (int i = 0; i < 20; ++i) feed(makeCycle(i, {{4, 0.5f, 20.0f}, {5, -3.0f, -30.0f}}));
    trends::TrendPlots& plots = drawn();
    EXPECT_TRUE(shadedBands(plots).empty());

    // Circuit 4: current red below -1 and above 2, yellow -1..-0.9 and 1.8..2;
    // voltage red below 2.5 and above 60, yellow 2.5..2.75 and 54..60.
    const QPoint legendEntry = plots.legend->item(0)->rect().center();
    // The first legend entry is circuit 4, the lowest circuit fed.
    QTest::mouseClick(&plots, Qt::LeftButton, Qt::NoModifier, legendEntry);
    ASSERT_EQ(plots.selectedCircuit(), 4);
    // Selecting from the legend also moves the statistics table's current row to that circuit.
    EXPECT_EQ(window->table().circuitAt(window->table().currentRow()), 4);
    drawn();
    const std::vector<trends::LimitBand> bands = shadedBands(plots);
    const std::vector<trends::LimitBand> table = trends::limitBands(4);
    ASSERT_EQ(bands.size(), table.size());
    for (std::size_t i = 0; i < bands.size(); ++i) {
        EXPECT_EQ(bands[i].quantity, table[i].quantity);
        EXPECT_EQ(bands[i].severity, table[i].severity);
        // Open ends reach past the visible range; closed ones sit on the limit.
        const QCPRange visible = plots.rectFor(bands[i].quantity)->axis(QCPAxis::atLeft)->range();
        // For an open end such as the current band above 2 A with high = +inf, the rect must
        // extend past the visible range, so the band reads as unbounded.
        if (std::isfinite(table[i].low))
            EXPECT_FLOAT_EQ(bands[i].low, table[i].low);
        else
            EXPECT_LT(bands[i].low, visible.lower);
        if (std::isfinite(table[i].high))
            EXPECT_FLOAT_EQ(bands[i].high, table[i].high);
        else
            EXPECT_GT(bands[i].high, visible.upper);
    }
    // Exact match of the limits in the band table itself, as a check on the values the drawn bands
    // were compared with.
    const auto has = [&](Quantity q, trends::Severity s, double low, double high) {
        return std::any_of(table.begin(), table.end(), [&](const trends::LimitBand& b) {
            return b.quantity == q && b.severity == s && b.low == low && b.high == high;
        });
    };
    EXPECT_TRUE(has(Quantity::Current, trends::Severity::Warning, -1.0f, -0.9f));
    EXPECT_TRUE(has(Quantity::Current, trends::Severity::Beyond, 2.0f, INFINITY));
    EXPECT_TRUE(has(Quantity::Voltage, trends::Severity::Warning, 54.0f, 60.0f));
    EXPECT_TRUE(has(Quantity::Voltage, trends::Severity::Beyond, -INFINITY, 2.5f));

    // Selecting the other circuit's row moves the shading to it; a second
    // click on the legend entry of the selected circuit clears it.
    window->table().selectRow(window->table().rowOf(5));
    // Selecting a table row moves the shading to that circuit, without a drawn() call.
    EXPECT_EQ(plots.selectedCircuit(), 5);
    EXPECT_EQ(shadedBands(plots).size(), trends::limitBands(5).size());
    // Legend item 1 is circuit 5; clicking the entry of the circuit already selected clears the
    // selection to 0, removes the bands and deselects the table row.
    const QPoint secondEntry = plots.legend->item(1)->rect().center();
    QTest::mouseClick(&plots, Qt::LeftButton, Qt::NoModifier, secondEntry);
    EXPECT_EQ(plots.selectedCircuit(), 0);
    EXPECT_TRUE(shadedBands(plots).empty());
    EXPECT_TRUE(window->table().selectionModel()->selectedRows().isEmpty());
}

// A narrower window gets traces of fewer columns at the resize itself, with
// no redraw asked for: kept traces are kept for one width only.
TEST_F(TrendPlotsTest, AResizeDecimatesForTheNewWidth) {
    // History filled to capacity with one-second cycles; the current repeats every 7 cycles, so
    // each pixel column has a real minimum and maximum.
    for (std::size_t i = 0; i < history.capacity(); ++i) {
        feed(makeCycle(static_cast<double>(i), {{1, 1.0f + 0.1f * static_cast<float>(i % 7), 12.0f}}));
    }
    window->setSpan(TimeSpan::All);
    window->resize(1000, 700);
    trends::TrendPlots& plots = drawn();
    const std::size_t wide = pointsOf(plots.graphFor(1, Quantity::Current)).size();
    // At 1000 px the trace holds more points than two per column of the later 600 px width, so the
    // narrow trace can only fit if it is decimated again.
    ASSERT_GT(wide, 2U * 600);

    // Only events are processed here; the new traces must come from the resize alone.
    window->resize(600, 700);
    QCoreApplication::processEvents();
    ASSERT_LT(plots.width(), 600);
    const std::vector<QCPGraphData> narrow = pointsOf(plots.graphFor(1, Quantity::Current));
    // At most a minimum and a maximum per pixel column, plus 2 for the ends, and more than one
    // point per column.
    EXPECT_LE(narrow.size(), 2U * static_cast<std::size_t>(plots.width()) + 2U);
    EXPECT_GT(narrow.size(), static_cast<std::size_t>(plots.width()));
}

}  // namespace

// What reaches the screen, whoever asked for the picture: the window's own
// redraw, the library's queued replot (a wheel turn) or an immediate one.
// Each must leave the plots drawn, and every layer shown for a click that
// comes before the paint.
TEST_F(TrendPlotsTest, EveryWayOfAskingForAPictureShowsTheTraces) {
    // 40 cycles with current 2..6 A and voltage 10..12 V, so both traces are drawn as visible
    // lines.
    for (int i = 0; i < 40; ++i) feed(makeCycle(1.3 * i, {{1, 2.0f + (i % 5), 12.0f - (i % 3)}}));
    trends::TrendPlots& plots = drawn();
    const QColor colour = trends::circuitColour(1);
    // Grabs the window as shown on the screen and counts pixels inside either axis rect whose
    // colour lies within 30 (sum of the absolute RGB differences) of circuit 1's colour.
    auto tracePixelsOnScreen = [&] {
        QCoreApplication::processEvents();
        const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
        const QPoint origin = plots.mapTo(window.get(), QPoint(0, 0));
        int n = 0;
        for (Quantity q : {Quantity::Current, Quantity::Voltage}) {
            const QRect area = plots.rectFor(q)->rect().translated(origin);
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = shown.pixelColor(x, y);
                    const int distance = std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                                         std::abs(c.blue() - colour.blue());
                    n += distance < 30 ? 1 : 0;
                }
            }
        }
        return n;
    };
    // Also checked before any paint, because a click that arrives first must find every layer
    // visible.
    auto everyLayerShown = [&] {
        for (int i = 0; i < plots.layerCount(); ++i) {
            if (!plots.layer(i)->visible()) return false;
        }
        return true;
    };
    const std::pair<const char*, std::function<void()>> asks[] = {
        {"the window's redraw", [&] { window->redraw(); }},
        {"a wheel turn",
         [&] {
             const QPointF at = plots.rectFor(Quantity::Current)->center();
             QWheelEvent wheel(at, plots.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(&plots, &wheel);
         }},
        {"a replot", [&] { plots.replot(); }},
        {"a replot that leaves the paint to later (a resize)", [&] { plots.replot(QCustomPlot::rpQueuedRefresh); }},
        {"an immediate replot", [&] { plots.replot(QCustomPlot::rpImmediateRefresh); }},
    };
    // Each way starts from a repainted picture with both traces hidden, then shows them again
    // without a replot, so only the request itself can put them on the screen.
    for (const auto& [how, ask] : asks) {
        // A blank picture first, so that each way has to draw the traces itself.
        plots.graphFor(1, Quantity::Current)->setVisible(false);
        plots.graphFor(1, Quantity::Voltage)->setVisible(false);
        plots.repaint();
        // The blank start must hold, or a later nonzero count would prove nothing.
        ASSERT_EQ(tracePixelsOnScreen(), 0) << how;
        plots.graphFor(1, Quantity::Current)->setVisible(true);
        plots.graphFor(1, Quantity::Voltage)->setVisible(true);
        ask();
        EXPECT_TRUE(everyLayerShown()) << how;
        // More than 50 matching pixels means the traces really reached the screen.
        EXPECT_GT(tracePixelsOnScreen(), 50) << how;
    }
}
