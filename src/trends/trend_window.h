#pragma once

#include <QWidget>
#include <deque>
#include <vector>

#include "record/csv_recorder.h"
#include "record/range_statistics.h"
#include "trends/event_marks.h"
#include "trends/plots_and_table.h"
#include "trends/time_span.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;

namespace record {
struct Cycle;
class Session;
}  // namespace record

namespace trends {

class Cursors;
class RecordingBar;
class RedrawThrottle;
class StatisticsTable;
class TrendPlots;

// The Trends window: load currents and voltages of the chosen circuits over
// time, their statistics, the session's recording, and saving what is shown.
// It reads the session's history and statistics and never adds to them:
// whoever feeds the session calls cycleAdded() after each cycle, and the
// window redraws at most every 100 ms, and not at all while hidden. Create it
// with the session, before the first cycle: it learns the calibration of the
// readings (for exports) from the cycles it is told about.
class TrendWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRedrawIntervalMs = 100;
    // At the default size each of the two plots' areas is at least this tall
    // while the table has up to three rows; the table's height follows its
    // rows (see PlotsAndTable), and the splitter lets the user give it more,
    // down to the least a plot can show.
    static constexpr int kDefaultPlotHeight = 200;
    static constexpr int kMinimumPlotHeight = 100;

    // `info` goes into the header of recordings and exports.
    TrendWindow(record::Session& session, record::RecordingInfo info, QWidget* parent = nullptr);
    ~TrendWindow() override;

    // `cycle` has just been added to the session.
    void cycleAdded(const record::Cycle& cycle);
    // Redraws plots and table now (what the throttle runs).
    void redraw();

    void setSpan(TimeSpan span);
    TimeSpan span() const;
    // Selects circuit 1..6 in legend, plots and table (0: none).
    void selectCircuit(int circuit);

    // Writes the plots as PNG, or PDF when the name ends in ".pdf", with a
    // title line naming the time span and the link. False with the reason in
    // `error` when the file could not be written or is the file being
    // recorded.
    bool savePlot(const QString& path, QString& error);
    // Writes the cycles of the visible time span to `path` in the recording
    // format. False with the reason in `error` (also when `path` is the file
    // being recorded: it is left untouched).
    bool exportVisibleSpan(const QString& path, record::ExistingFile existing, QString& error);
    // An event of the run: a line on the time axis and a row in the list.
    void addEvent(const TrendEvent& event);
    EventList& events() { return *events_; }
    const EventMarks& marks() const { return *marks_; }

    void copyStatistics();
    void clearStatistics();

    // What the statistics table shows: the run's statistics, or the figures
    // of the history between the two cursors (which it shows).
    enum class StatisticsMode { WholeRun, BetweenCursors };
    void setStatisticsMode(StatisticsMode mode);
    StatisticsMode statisticsMode() const;

signals:
    void statisticsModeChanged();

public:
    TrendPlots& plots() { return *plots_; }
    StatisticsTable& table() { return *table_; }
    RecordingBar& recordingBar() { return *recordingBar_; }
    QSplitter& splitter() { return *splitter_; }
    Cursors& cursors() { return *cursors_; }
    const RedrawThrottle& throttle() const { return *throttle_; }

protected:
    // A window of its own kind (a recording's) leaves the size, span and
    // splitter the Trends window remembers as they were.
    void keepNoSettings() { settingsKept_ = false; }
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A .csv dropped on the window opens as a recording beside it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* buildToolbar();
    QWidget* buildCursors(QWidget* bar);
    QWidget* buildStatisticsBar();
    void setKeyboardOrder();
    void restoreSettings();
    void saveSettings() const;
    void onSpanChosen(int index);
    void onFollowingChanged(bool following);
    void onLegendCircuit(int circuit);
    void askSavePlot();
    void askExportSpan();
    void refreshTable();
    void onCursorsMoved();
    void onCursorsShown(bool shown);
    void askOpenRecording();

    record::Session& session_;
    record::RecordingInfo info_;
    TrendPlots* plots_ = nullptr;
    StatisticsTable* table_ = nullptr;
    RecordingBar* recordingBar_ = nullptr;
    EventList* events_ = nullptr;
    EventMarks* marks_ = nullptr;  // of the events listed
    QSplitter* splitter_ = nullptr;
    QComboBox* spanBox_ = nullptr;
    QPushButton* followButton_ = nullptr;
    QPushButton* lockButton_ = nullptr;
    Cursors* cursors_ = nullptr;
    QPushButton* cursorsButton_ = nullptr;
    QLabel* cursorReadout_ = nullptr;
    QComboBox* statisticsModeBox_ = nullptr;
    PlotsAndTable* plotsAndTable_ = nullptr;  // splitter_, which fits the table to its rows
    record::RangeStatistics ranges_;          // folded only while the table shows a range
    RedrawThrottle* throttle_ = nullptr;
    bool shownOnce_ = false;
    bool settingsKept_ = true;
};

}  // namespace trends
