#pragma once

#include <qcustomplot.h>

#include <array>
#include <vector>

#include "trends/limit_bands.h"
#include "trends/time_span.h"
#include "trends/trace_decimator.h"
#include "trends/trace_graph.h"

namespace record {
class History;
}

namespace trends {

// Load currents above, load voltages below, on one clock-time axis. While it
// follows, the view ends at the newest cycle and shows the chosen span; a
// wheel turn, a drag or a pan key lets go of it, double-click or follow()
// takes it back. Traces are drawn from the history's min/max per pixel
// column, so their cost does not grow with the history.
class TrendPlots : public QCustomPlot {
    Q_OBJECT
public:
    explicit TrendPlots(const record::History& history, QWidget* parent = nullptr);

    void setSpan(TimeSpan span);  // and follow again
    TimeSpan span() const { return span_; }
    void follow();
    bool following() const { return following_; }
    // A locked y axis keeps its range whatever the data does.
    void setYLocked(bool locked);
    bool yLocked() const { return yLocked_; }
    // The circuit whose limit bands are shaded (0: none).
    void selectCircuit(int circuit);
    int selectedCircuit() const { return selectedCircuit_; }

    // Takes in what the history gained; the window's next paint shows it.
    void refresh();

    // Something drawn beside the history (a reference) ending at `utcSeconds`
    // later than it: the followed view reaches to there. 0: nothing.
    void setDrawnUntil(double utcSeconds);

    // The height the widget needs for each plot's area to be `plotHeight`
    // tall, with the legend, axes and their labels around them.
    int heightForPlotsOf(int plotHeight) const;

    // Writes the plots as shown, as PDF or PNG, with `title` as a line above them.
    bool saveWithTitle(const QString& path, const QString& title, bool pdf);

    TimeWindow visibleWindow() const;
    QCPAxisRect* rectFor(Quantity q) const { return rects_[static_cast<int>(q)]; }
    QCPGraph* graphFor(int circuit, Quantity q) const { return graphs_[circuit - 1][static_cast<int>(q)]; }

signals:
    // Before each picture, on the screen or into a file: the last moment to
    // change what it shows.
    void aboutToDraw();
    void followingChanged(bool following);
    // The user clicked circuit n's legend entry.
    void circuitClicked(int circuit);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void draw(QCPPainter* painter) override;

private:
    struct Shade {
        QCPItemRect* item;
        LimitBand band;
    };

    void buildLayout();
    void buildGraphs();
    void drawOnlyWhenPainted();
    void showLayers(bool shown);
    void onTimeRangeChanged(const QCPRange& range);
    void onLegendClick(QCPLegend* legend, QCPAbstractLegendItem* item, QMouseEvent* event);
    void onDoubleClick(QMouseEvent* event);
    void setFollowing(bool following);
    void setTimeRange(const QCPRange& range);
    TimeWindow followedWindow() const;
    void rebuildTraces();
    void updateLegend();
    void autoscaleValues();
    void rebuildShades();
    void placeShades();
    void styleGraphs();
    int columns() const;

    const record::History& history_;
    TraceDecimator decimator_;
    TraceSet traces_;
    std::array<QCPAxisRect*, 2> rects_{};
    std::array<std::array<TraceGraph*, 2>, measure::kCircuitCount> graphs_{};
    std::vector<Shade> shades_;
    uint8_t inLegend_ = 0;
    TimeSpan span_ = TimeSpan::TenMinutes;
    bool following_ = true;
    bool yLocked_ = false;
    int selectedCircuit_ = 0;
    bool settingRange_ = false;
    double drawnUntil_ = 0;
};

}  // namespace trends
