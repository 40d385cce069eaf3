/*
 * Checks the trend window around its plots: title, statistics table, text formatting helpers, plot
 * saving, remembered settings, redraw throttling, keyboard access and layout. Tests feed cycles
 * through the fixture, call redraw() or drawn(), and read widgets found by object name or through
 * the window's accessors. Table cells are compared with the statistics module's numbers passed
 * through the same trends:: text functions, plus a few literal strings. Tests of remembered state
 * close and reset the window and then call open() to build a new one from the saved settings.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <set>

#include "trends/figure_texts.h"
#include "trends/redraw_throttle.h"
#include "trends/statistics_table.h"
#include "window_fixture.h"

namespace {

using trends::TimeSpan;
using trendstest::makeCycle;

using TrendWindowTest = TrendWindowFixture;

TEST_F(TrendWindowTest, TitleNamesTheWindowAndTheProgram) {
    // The window title holds an em dash between the window's name and the program's name.
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Trends \u2014 currentsense"));
    EXPECT_TRUE(window->isWindow());
}

// Two circuits over 40 cycles give two rows; circuit 2's cells must equal the statistics module's
// numbers passed through the same text functions.
TEST_F(TrendWindowTest, StatisticsTableShowsTheStatisticsModulesNumbers) {
    for (int i = 0; i < 40; ++i) {
        // Current steps through 4.00..4.06 A (i % 7 hundredths) and voltage through 24.0..23.8 V,
        // which gives the literal min and max texts checked below.
        feed(makeCycle(i * 1.3, {{2, 4.0f + 0.01f * (i % 7), 24.0f - 0.1f * (i % 3)}, {6, -0.25f, 2.5f}}));
    }
    window->redraw();
    trends::StatisticsTable& table = window->table();
    ASSERT_EQ(table.rowCount(), 2);
    const int row = table.rowOf(2);
    const record::CircuitStatistics s = statistics.circuit(2);
    const auto cell = [&](int column) { return table.item(row, column)->text(); };
    // Circuit 2's readouts use three decimals for current and two for voltage; the cells keep
    // those decimals.
    const auto A3 = measure::Pattern::ThreeDecimals;  // circuit 2: current 0.000, voltage 0.00
    const auto V2 = measure::Pattern::TwoDecimals;
    EXPECT_EQ(cell(0), "2 QZA4480WNP6");
    EXPECT_EQ(cell(1), QString::number(s.current.n));
    EXPECT_EQ(cell(2), trends::levelText(s.current.min, A3, measure::Unit::Amperes));
    EXPECT_EQ(cell(3), trends::levelText(s.current.mean, A3, measure::Unit::Amperes));
    EXPECT_EQ(cell(4), trends::levelText(s.current.max, A3, measure::Unit::Amperes));
    EXPECT_EQ(cell(5), trends::spreadText(s.current.stddev, A3, measure::Unit::Amperes));
    EXPECT_EQ(cell(6), trends::levelText(s.voltage.min, V2, measure::Unit::Volts));
    EXPECT_EQ(cell(8), trends::levelText(s.voltage.max, V2, measure::Unit::Volts));
    EXPECT_EQ(cell(10), trends::chargeText(s.chargeAh));
    EXPECT_EQ(cell(11), trends::energyText(s.energyWh));
    EXPECT_EQ(cell(12), trends::durationText(s.acquiringSeconds));
    // And the texts are what an engineer reads.
    EXPECT_EQ(cell(2), "4.000 A");
    EXPECT_EQ(cell(4), "4.060 A");
    EXPECT_EQ(cell(8), "24.00 V");
    // The acquiring time is shown as h:mm:ss, rounded to whole seconds.
    EXPECT_EQ(cell(12), "0:00:51");
}

TEST(StatisticsTexts, FormatWithThePointAndTheReadoutsDecimals) {
    using measure::Pattern;
    using measure::Unit;
    // A level is shown with the readout's decimals and its unit.
    EXPECT_EQ(trends::levelText(1.5, Pattern::ThreeDecimals, Unit::Amperes), "1.500 A");
    // -0.004 at two decimals rounds to zero and is shown without a minus sign.
    EXPECT_EQ(trends::levelText(-0.004, Pattern::TwoDecimals, Unit::Volts), "0.00 V");
    // An infinite value is shown as OVER in place of the number, with the unit kept.
    EXPECT_EQ(trends::levelText(INFINITY, Pattern::TwoDecimals, Unit::Volts), "OVER V");
    // A spread gets one more decimal than the readout: 0.01234 at two decimals shows as 0.012.
    EXPECT_EQ(trends::spreadText(0.01234, Pattern::TwoDecimals, Unit::Amperes), "0.012 A");
    // Charge is shown with four decimals: 0.0166666 A·h shows as 0.0167.
    EXPECT_EQ(trends::chargeText(0.0166666), "0.0167 A·h");
    // Durations round to the nearest second: 3599.6 s becomes 3600 s, shown as 1:00:00.
    EXPECT_EQ(trends::durationText(3599.6), "1:00:00");
    // Hours do not wrap at 24: 176461 s shows as 49:01:01.
    EXPECT_EQ(trends::durationText(49 * 3600 + 61), "49:01:01");
    record::Summary withOver;
    withOver.n = 118;
    withOver.nonFinite = 2;
    // Values that were not finite are counted apart, after n in parentheses.
    EXPECT_EQ(trends::countText(withOver), "118 (+2)");
    record::Summary current;
    record::Summary voltage;
    // Nothing missed gives an empty text.
    EXPECT_EQ(trends::missedText(current, voltage), "");
    current.missed = voltage.missed = 3;
    // The same count for current and voltage is shown once.
    EXPECT_EQ(trends::missedText(current, voltage), "3 missed");
    voltage.missed = 1;
    EXPECT_EQ(trends::missedText(current, voltage), "3 I, 1 V missed");
    voltage.missed = 0;
    // A zero count is left out of the text.
    EXPECT_EQ(trends::missedText(current, voltage), "3 I missed");
}

// A saved plot says what it shows: date, time span and link.
TEST(StatisticsTexts, PlotTitleLine) {
    // The title shows local time, so TZ is forced to UTC for fixed expected texts and restored
    // (unset if it was unset) before any check runs.
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", "UTC");
    // tzset makes the C library read TZ again.
    tzset();
    const double start = 1797162001.0;  // 2026-12-13T11:40:01Z
    const QString sameDay = trends::plotTitle({start, start + 600}, "simulated");
    // A window that crosses midnight repeats the date at its end; the same-day title gives only
    // the time there.
    const QString overMidnight = trends::plotTitle({start + 12 * 3600, start + 13 * 3600}, "serial /dev/ttyUSB0");
    if (savedZone.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", savedZone);
    }
    tzset();
    EXPECT_EQ(sameDay, "currentsense · 2026-12-13 11:40:01 to 11:50:01 (0:10:00) · link: simulated");
    EXPECT_EQ(overMidnight,
              "currentsense · 2026-12-13 23:40:01 to 2026-12-14 00:40:01 (1:00:00) · link: serial /dev/ttyUSB0");
}

// A value whose reply failed is counted apart in the n column.
// Cells are set only when their text changes: a redraw with nothing new
// leaves the table alone, and a cycle with the same readings changes only
// the count and the running totals.
TEST_F(TrendWindowTest, TableCellsAreSetOnlyWhenTheirTextChanges) {
    // The spy is attached after the first redraw, so it sees only the changes that later redraws
    // make.
    for (int i = 0; i < 10; ++i) feed(makeCycle(i * 1.3, {{2, 4.0f, 24.0f}}));
    window->redraw();
    QSignalSpy changed(window->table().model(), &QAbstractItemModel::dataChanged);
    window->redraw();
    // A redraw with nothing new sets no cell.
    EXPECT_EQ(changed.count(), 0);

    // The same readings again change only the counting columns.
    feed(makeCycle(10 * 1.3, {{2, 4.0f, 24.0f}}));
    window->redraw();
    std::set<int> columns;
    // Each dataChanged signal carries a top-left and a bottom-right index; every column in that
    // span counts as changed.
    for (const QList<QVariant>& signal : changed) {
        const auto from = signal.at(0).value<QModelIndex>();
        const auto to = signal.at(1).value<QModelIndex>();
        for (int column = from.column(); column <= to.column(); ++column) columns.insert(column);
    }
    EXPECT_EQ(columns, (std::set<int>{1, 10, 11, 12})) << "n, charge, energy and acquiring time";
}

TEST_F(TrendWindowTest, TableCountsMissedValues) {
    for (int i = 0; i < 4; ++i) {
        // Cycle 1 marks load 1 as missing both values, so three values are counted and one is
        // missed.
        record::Cycle c = makeCycle(i, {{2, 1.0f, 12.0f}});
        c.loads[1].currentMissing = i == 1;
        c.loads[1].voltageMissing = i == 1;
        feed(c);
    }
    window->redraw();
    EXPECT_EQ(window->table().item(0, 1)->text(), "3 · 1 missed");
}

TEST_F(TrendWindowTest, ClearStatisticsKeepsTheHistory) {
    for (int i = 0; i < 10; ++i) feed(makeCycle(i, {{1, 1.0f, 12.0f}}));
    window->redraw();
    // Clearing the statistics empties the module and the table, but the history and the plotted
    // trace keep all 10 points.
    window->findChild<QPushButton*>("clearStatisticsButton")->click();
    EXPECT_FALSE(statistics.has(1));
    EXPECT_EQ(window->table().rowCount(), 0);
    EXPECT_EQ(history.size(), 10U);
    EXPECT_EQ(drawn().graphFor(1, trends::Quantity::Current)->data()->size(), 10);
}

TEST_F(TrendWindowTest, CopyPutsTheTableOnTheClipboardAsTabSeparatedText) {
    for (int i = 0; i < 10; ++i) feed(makeCycle(i, {{1, 1.0f, 12.0f}, {3, 2.0f, 20.0f}}));
    window->redraw();
    // Cleared first so that text left on the clipboard cannot pass the test.
    QApplication::clipboard()->clear();
    window->findChild<QPushButton*>("copyButton")->click();
    // A header line and one line per circuit; a trailing newline would only add an empty part,
    // which is skipped.
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("Circuit\tn\tI min\tI mean\tI max\tI σ\t"));
    const QStringList first = lines[1].split('\t');
    // Each row carries one tab-separated field per table column.
    EXPECT_EQ(first.size(), window->table().columnCount());
    EXPECT_EQ(first[0], "1 QZA4470KVT4");
    EXPECT_EQ(first[1], "10");
    EXPECT_EQ(first[3], "1.00 A");
    EXPECT_TRUE(lines[2].startsWith("3 QZB558WNP6\t10\t"));
}

TEST_F(TrendWindowTest, SavePlotWritesAPngThatDecodesAndAPdf) {
    for (int i = 0; i < 50; ++i) feed(makeCycle(i, {{1, 1.0f + 0.01f * i, 12.0f}}));
    window->redraw();
    QTemporaryDir dir;
    const QString png = dir.filePath("plot.png");
    const QString pdf = dir.filePath("plot.pdf");
    QString error;
    // On failure, error holds a message, which is streamed into the assertion.
    ASSERT_TRUE(window->savePlot(png, error)) << error.toStdString();
    ASSERT_TRUE(window->savePlot(pdf, error)) << error.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The PNG has the pixel size of the plot widget as shown.
    EXPECT_EQ(image.size(), window->plots().size());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The PDF begins with its header marker and ends with its end-of-file marker.
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    // The title line takes its room from the plots: the picture keeps the
    // size shown, and the plots their layout afterwards.
    const int rows = window->plots().plotLayout()->rowCount();
    // Saving adds a title row for the picture and removes it again, so the plot layout keeps its
    // row count.
    ASSERT_TRUE(window->savePlot(png, error));
    EXPECT_EQ(window->plots().plotLayout()->rowCount(), rows);
    // A path in a folder that does not exist fails, and the message names the full path.
    EXPECT_FALSE(window->savePlot(dir.filePath("missing-folder/plot.png"), error));
    EXPECT_EQ(error, "The plot could not be written to " + dir.filePath("missing-folder/plot.png") + ".");
}

TEST_F(TrendWindowTest, SizePlaceAndSpanSurviveARestart) {
    window->setSpan(TimeSpan::OneHour);
    window->resize(900, 640);
    window->move(40, 30);
    QCoreApplication::processEvents();
    const QRect before = window->geometry();
    // Closing and destroying the window stores its settings; open() then builds a new window that
    // reads them.
    window->close();
    window.reset();

    open();
    EXPECT_EQ(window->span(), TimeSpan::OneHour);
    EXPECT_EQ(window->findChild<QComboBox*>("spanBox")->currentText(), "1 h");
    // The geometry comes back exactly.
    EXPECT_EQ(window->geometry(), before);
}

// Cycles 1 ms apart in data time are fed for 450 ms of wall time, with events processed after each
// one; at most one redraw per 100 ms allows 3 to 5 redraws.
TEST_F(TrendWindowTest, RedrawsAtMostEveryHundredMillisecondsWhateverTheDataRate) {
    const int before = window->throttle().redraws();
    QElapsedTimer clock;
    clock.start();
    int cycles = 0;
    while (clock.elapsed() < 450) {
        feed(makeCycle(cycles++ * 0.001, {{1, 1.0f, 12.0f}}));
        QCoreApplication::processEvents();
    }
    const int redraws = window->throttle().redraws() - before;
    EXPECT_GE(redraws, 3);
    EXPECT_LE(redraws, 5);
    // Far more cycles than redraws, so redraws do not follow the data rate.
    EXPECT_GT(cycles, 20 * redraws);
    // Nothing drawn inside the feed: the next redraw waits for the event loop.
    window->redraw();
    feed(makeCycle(cycles * 0.001, {{1, 1.0f, 12.0f}}));
    EXPECT_TRUE(window->throttle().pending());
}

TEST_F(TrendWindowTest, EveryControlIsReachableFromTheKeyboard) {
    QStringList reached;
    QWidget* w = window->findChild<QComboBox*>("spanBox");
    w->setFocus();
    // The focus chain is followed from the span box, skipping widgets that cannot take focus or
    // are disabled or hidden, and stops after 12 steps or on reaching a widget already seen.
    for (int i = 0; i < 12 && !reached.contains(w->objectName()); ++i) {
        reached << w->objectName();
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || !w->isEnabled() || !w->isVisible()) w = w->nextInFocusChain();
    }
    // All nine controls must lie on the chain.
    for (const char* name : {"spanBox", "lockButton", "savePlotButton", "exportButton", "trendPlots", "statisticsTable",
                             "clearStatisticsButton", "copyButton", "recordButton"}) {
        EXPECT_TRUE(reached.contains(name)) << name << " not in " << reached.join(", ").toStdString();
    }
    // Alt+letter shortcuts: each letter leads to one control only.
    QStringList captions;
    // Captions of every button and label, since a label's mnemonic also leads to a control.
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) captions << b->text();
    for (const QLabel* l : window->findChildren<QLabel*>()) captions << l->text();
    QMap<QChar, QString> owner;
    for (const QString& caption : captions) {
        // The letter after '&' is the Alt shortcut; a caption with no '&', or with '&' as its last
        // character, has none.
        const qsizetype amp = caption.indexOf('&');
        if (amp < 0 || amp + 1 >= caption.size()) continue;
        // Lower-cased, so that Alt+S and Alt+s count as one letter.
        const QChar key = caption[amp + 1].toLower();
        EXPECT_FALSE(owner.contains(key)) << caption.toStdString() << " and " << owner[key].toStdString();
        owner[key] = caption;
    }
    // At least nine distinct shortcut letters.
    EXPECT_GE(owner.size(), 9);
}

}  // namespace

// Opened before any cycle (--trends at start), the plots still fill the
// window's width rather than shrinking to their axes.
TEST_F(TrendWindowTest, EmptyPlotsFillTheWidth) {
    // No cycle is fed before the resize, yet each axis rect must take more than three quarters of
    // the plots' width.
    window->resize(1000, 700);
    QCoreApplication::processEvents();
    trends::TrendPlots& p = drawn();
    for (trends::Quantity q : {trends::Quantity::Current, trends::Quantity::Voltage}) {
        EXPECT_GT(p.rectFor(q)->width(), p.width() * 3 / 4) << "quantity " << static_cast<int>(q);
    }
}

// At the default size each plot gets 200 px; the splitter lets the table
// have more, down to a plot of 100 px, and the share is kept for next time.
TEST_F(TrendWindowTest, SplitterSharesTheHeightAndRemembersIt) {
    // At the default 1000 × 700 window, each plot rect gets at least kDefaultPlotHeight.
    ASSERT_EQ(window->size(), QSize(1000, 700));
    trends::TrendPlots& p = drawn();
    for (trends::Quantity q : {trends::Quantity::Current, trends::Quantity::Voltage}) {
        EXPECT_GE(p.rectFor(q)->height(), trends::TrendWindow::kDefaultPlotHeight) << static_cast<int>(q);
    }
    QSplitter& splitter = window->splitter();
    ASSERT_EQ(splitter.count(), 2);
    EXPECT_EQ(splitter.widget(0), &window->plots());
    EXPECT_EQ(splitter.widget(1), &window->table());

    // Dragged as far up as it goes: the plots keep their least height.
    splitter.setSizes({1, splitter.height()});
    QCoreApplication::processEvents();
    drawn();
    for (trends::Quantity q : {trends::Quantity::Current, trends::Quantity::Voltage}) {
        EXPECT_GE(p.rectFor(q)->height(), trends::TrendWindow::kMinimumPlotHeight) << static_cast<int>(q);
    }
    const QList<int> sizes = splitter.sizes();
    // The table still got more than 150 px of the height.
    EXPECT_GT(sizes[1], 150);
    window->close();
    window.reset();
    open();
    // After a close and reopen, the splitter has the same sizes.
    EXPECT_EQ(window->splitter().sizes(), sizes);
}

// A run shorter than the span: the time axis spans the data, not the span.
TEST_F(TrendWindowTest, TimeAxisCoversARunShorterThanTheSpan) {
    // 100 cycles 1.3 s apart span 128.7 s, less than the 600 s span, so the axis runs from the
    // first sample to the newest.
    window->setSpan(TimeSpan::TenMinutes);
    for (int i = 0; i < 100; ++i) feed(makeCycle(i * 1.3, {{1, 1.0f, 12.0f}}));
    trends::TimeWindow w = drawn().visibleWindow();
    EXPECT_DOUBLE_EQ(w.from, history.at(0).utcSeconds);
    EXPECT_DOUBLE_EQ(w.to, history.newest().utcSeconds);
    // Once the run is longer, the span as chosen.
    for (int i = 100; i < 600; ++i) feed(makeCycle(i * 1.3, {{1, 1.0f, 12.0f}}));
    w = drawn().visibleWindow();
    EXPECT_DOUBLE_EQ(w.to - w.from, 600.0);
}

namespace {

// Every Qt message printed while the collecting handler is installed.
QStringList g_messages;

// Type and context are ignored; only the text is kept.
void collectMessage(QtMsgType, const QMessageLogContext&, const QString& text) { g_messages << text; }

}  // namespace

// The legend's first entry, a new run with other circuits, a cleared history:
// the layout is changed without asking the plot grid for an empty cell, which
// would print a stray line on stderr in every window session.
TEST_F(TrendWindowTest, LegendChangesPrintNothing) {
    g_messages.clear();
    // The previous handler is put back before the check, so messages from later tests go where
    // they went before.
    const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    feed(makeCycle(0, {{1, 1.0f, 12.0f}}));
    drawn();
    // A cycle with circuits 2 and 3 in place of circuit 1 changes which legend entries exist.
    feed(makeCycle(5, {{2, 1.0f, 12.0f}, {3, 1.0f, 12.0f}}, 2));
    drawn();
    QString error;
    QTemporaryDir dir;
    // Saving adds and then removes the title row, which also changes the plot layout.
    window->savePlot(dir.filePath("p.png"), error);
    drawn();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join("\n").toStdString();
}
