#pragma once

#include <QWidget>

#include "trends/time_span.h"

class QComboBox;
class QPushButton;

namespace record {
class History;
class Statistics;
}  // namespace record

namespace trends {

class RedrawThrottle;
class StatisticsTable;
class TrendPlots;

// The Trends window: load currents and voltages of the chosen circuits over
// time, their statistics, and saving what is shown. It reads the history and
// statistics it is given and never adds to them: whoever feeds them calls
// cycleAdded() after each cycle, and the window redraws at most every 100 ms.
class TrendWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRedrawIntervalMs = 100;

    TrendWindow(const record::History& history, record::Statistics& statistics, QWidget* parent = nullptr);
    ~TrendWindow() override;

    // A cycle was appended to the history and added to the statistics.
    void cycleAdded();
    // Redraws plots and table now (what the throttle runs).
    void redraw();

    void setSpan(TimeSpan span);
    TimeSpan span() const;
    // Selects circuit 1..6 in legend, plots and table (0: none).
    void selectCircuit(int circuit);

    // Writes the plots as PNG, or PDF when the name ends in ".pdf". False
    // when the file could not be written.
    bool savePlot(const QString& path);
    void copyStatistics();
    void clearStatistics();

    TrendPlots& plots() { return *plots_; }
    StatisticsTable& table() { return *table_; }
    const RedrawThrottle& throttle() const { return *throttle_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildToolbar();
    QWidget* buildStatisticsBar();
    void restoreSettings();
    void saveSettings() const;
    void onSpanChosen(int index);
    void onFollowingChanged(bool following);
    void onLegendCircuit(int circuit);
    void askSavePlot();

    const record::History& history_;
    record::Statistics& statistics_;
    TrendPlots* plots_ = nullptr;
    StatisticsTable* table_ = nullptr;
    QComboBox* spanBox_ = nullptr;
    QPushButton* followButton_ = nullptr;
    QPushButton* lockButton_ = nullptr;
    RedrawThrottle* throttle_ = nullptr;
    bool shownOnce_ = false;
};

}  // namespace trends
