#include "trends/trend_plots.h"

#include <QDateTime>
#include <QKeyEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "record/history.h"
#include "trends/axis_painter.h"
#include "trends/circuit_style.h"
#include "trends/legend_entry.h"
#include "trends/time_ticker.h"
#include "trends/trace_graph.h"

namespace trends {

namespace {

constexpr int kCurrent = static_cast<int>(Quantity::Current);
constexpr int kVoltage = static_cast<int>(Quantity::Voltage);
constexpr double kPanStep = 0.2;   // of the visible width per key press
constexpr double kZoomStep = 1.5;  // per key press
// What the view shows of an empty history, or of one single cycle.
constexpr double kMinimumSpanSeconds = 60.0;

QCPRange paddedRange(double low, double high) {
    double pad = (high - low) * 0.05;
    if (!(pad > 0)) pad = std::max(std::abs(high) * 0.05, 0.05);
    return QCPRange(low - pad, high + pad);
}

}  // namespace

TrendPlots::TrendPlots(const record::History& history, QWidget* parent)
    : QCustomPlot(parent), history_(history), decimator_(history) {
    setObjectName(QStringLiteral("trendPlots"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Load current and load voltage over time"));
    setToolTip(tr("Wheel or +/- zooms, drag or arrow keys pan, double-click or Home follows the newest cycle"));
    // Wide pens (a selected circuit) a segment at a time: stroking a dense
    // trace as one polyline with joins is many times slower.
    setPlottingHint(QCP::phFastPolylines, true);
    setPlottingHint(QCP::phCacheLabels, true);
    setNoAntialiasingOnDrag(true);
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    buildLayout();
    buildGraphs();
    drawOnlyWhenPainted();
    connect(this, &QCustomPlot::legendClick, this, &TrendPlots::onLegendClick);
    connect(this, &QCustomPlot::mouseDoubleClick, this, &TrendPlots::onDoubleClick);
    refresh();
}

void TrendPlots::buildLayout() {
    QCPAxisRect* top = axisRect();
    auto* bottom = new QCPAxisRect(this);
    rects_[kCurrent] = top;
    rects_[kVoltage] = bottom;

    // The legend becomes a row of its own above both plots, so it never
    // hides a trace.
    top->insetLayout()->take(legend);
    plotLayout()->insertRow(0);  // the legend's, once it names a circuit
    plotLayout()->addElement(2, 0, bottom);
    plotLayout()->setRowStretchFactor(0, 0.001);
    legend->setVisible(false);
    legend->setFillOrder(QCPLegend::foColumnsFirst);
    legend->setBorderPen(Qt::NoPen);
    legend->setIconSize(18, 10);
    legend->setMargins(QMargins(4, 2, 4, 2));

    auto* group = new QCPMarginGroup(this);
    auto ticker = QSharedPointer<TimeTicker>::create();
    ticker->setTickCount(8);
    for (QCPAxisRect* rect : rects_) {
        for (QCPAxis* axis : rect->axes()) useAxisPainter(axis);
        // The top and right axes stay hidden; without ticks they no longer
        // work out tick places and labels at every layout pass.
        for (QCPAxis* hidden : rect->axes(QCPAxis::atTop | QCPAxis::atRight)) {
            hidden->setTicks(false);
            hidden->setTickLabels(false);
        }
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, group);
        rect->axis(QCPAxis::atBottom)->setTicker(ticker);
        rect->setRangeDrag(Qt::Horizontal);
        rect->setRangeZoom(Qt::Horizontal);
        rect->setRangeDragAxes(rect->axis(QCPAxis::atBottom), nullptr);
        rect->setRangeZoomAxes(rect->axis(QCPAxis::atBottom), nullptr);
        connect(rect->axis(QCPAxis::atBottom), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                &TrendPlots::onTimeRangeChanged);
    }
    top->axis(QCPAxis::atBottom)->setTickLabels(false);
    top->axis(QCPAxis::atLeft)->setLabel(tr("Load current (A)"));
    bottom->axis(QCPAxis::atLeft)->setLabel(tr("Load voltage (V)"));
    bottom->axis(QCPAxis::atBottom)->setLabel(tr("Local time"));

    addLayer(QStringLiteral("bands"), layer(QStringLiteral("main")), QCustomPlot::limBelow);
    // The library keeps its "overlay" layer in a paint buffer of its own, and
    // nothing here draws on it: each of the library's replots would clear
    // that plot-sized buffer for no pixel.
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
}

// The library draws into a transparent buffer at each replot and blends it
// over the widget at each paint; a plot this size costs more to clear and
// blend than to draw. Here the paint draws straight onto the window, and a
// replot (the library's own, on a drag, a wheel turn or a resize) only lays
// out and asks for that paint: its layers are hidden while it runs.
void TrendPlots::drawOnlyWhenPainted() {
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(this, &QCustomPlot::beforeReplot, this, [this] { showLayers(false); });
    connect(this, &QCustomPlot::afterReplot, this, [this] { showLayers(true); });
}

void TrendPlots::showLayers(bool shown) {
    for (int i = 0; i < layerCount(); ++i) layer(i)->setVisible(shown);
}

void TrendPlots::paintEvent(QPaintEvent*) {
    QCPPainter painter(this);
    if (!painter.isActive()) return;
    painter.fillRect(rect(), mBackgroundBrush);
    draw(&painter);
}

void TrendPlots::draw(QCPPainter* painter) {
    // An immediate replot paints before it ends.
    showLayers(true);
    emit aboutToDraw();
    QCustomPlot::draw(painter);
}

void TrendPlots::buildGraphs() {
    for (int c = 1; c <= measure::kCircuitCount; ++c) {
        for (int k : {kCurrent, kVoltage}) {
            QCPAxisRect* rect = rects_[k];
            auto* g = new TraceGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
            g->setName(circuitName(c));
            g->removeFromLegend();
            // The traces come decimated per pixel column; sampling them again
            // would only undo the order of each column's two points.
            g->setAdaptiveSampling(false);
            graphs_[c - 1][k] = g;
        }
    }
    styleGraphs();
}

void TrendPlots::styleGraphs() {
    for (int c = 1; c <= measure::kCircuitCount; ++c) {
        // One-pixel cosmetic lines draw several times faster than wider ones.
        QPen pen(circuitColour(c), c == selectedCircuit_ ? 2.0 : 1.0);
        pen.setCosmetic(true);
        for (QCPGraph* g : graphs_[c - 1]) g->setPen(pen);
    }
    for (int i = 0; i < legend->itemCount(); ++i) {
        auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i));
        if (item == nullptr) continue;
        QFont f = font();
        f.setBold(selectedCircuit_ > 0 && item->plottable() == graphs_[selectedCircuit_ - 1][kCurrent]);
        item->setFont(f);
    }
}

void TrendPlots::setSpan(TimeSpan span) {
    span_ = span;
    setFollowing(true);
    refresh();
}

void TrendPlots::follow() {
    setFollowing(true);
    refresh();
}

void TrendPlots::setFollowing(bool following) {
    if (following_ == following) return;
    following_ = following;
    emit followingChanged(following);
}

void TrendPlots::setYLocked(bool locked) {
    yLocked_ = locked;
    if (!locked) {
        autoscaleValues();
        placeShades();
        update();
    }
}

void TrendPlots::selectCircuit(int circuit) {
    if (circuit < 0 || circuit > measure::kCircuitCount) circuit = 0;
    if (circuit == selectedCircuit_) return;
    selectedCircuit_ = circuit;
    styleGraphs();
    rebuildShades();
    placeShades();
    update();
}

TimeWindow TrendPlots::visibleWindow() const {
    const QCPRange r = rects_[kCurrent]->axis(QCPAxis::atBottom)->range();
    return {r.lower, r.upper};
}

TimeWindow TrendPlots::followedWindow() const {
    if (history_.empty()) {
        const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        const double width = span_ == TimeSpan::All ? kMinimumSpanSeconds : spanSeconds(span_);
        return {now - width, now};
    }
    const double newest = std::max(history_.newest().utcSeconds, drawnUntil_);
    // Until the history is as long as the span, the axis covers what there
    // is rather than an empty stretch before it.
    const double oldest = history_.at(0).utcSeconds;
    const double from = std::min(oldest, newest - kMinimumSpanSeconds);
    if (span_ == TimeSpan::All) return {from, newest};
    return {std::max(from, newest - spanSeconds(span_)), newest};
}

void TrendPlots::setTimeRange(const QCPRange& range) {
    settingRange_ = true;
    for (QCPAxisRect* rect : rects_) rect->axis(QCPAxis::atBottom)->setRange(range);
    settingRange_ = false;
    // Seconds while they matter; the date once the view spans days.
    const QString format = range.size() <= 2 * 3600.0    ? QStringLiteral("hh:mm:ss")
                           : range.size() <= 2 * 86400.0 ? QStringLiteral("hh:mm")
                                                         : QStringLiteral("yyyy-MM-dd\nhh:mm");
    auto ticker = rects_[kVoltage]->axis(QCPAxis::atBottom)->ticker().dynamicCast<QCPAxisTickerDateTime>();
    if (ticker && ticker->dateTimeFormat() != format) ticker->setDateTimeFormat(format);
}

void TrendPlots::onTimeRangeChanged(const QCPRange& range) {
    if (settingRange_) return;
    // A drag or wheel turn on one plot moves both.
    setTimeRange(range);
    setFollowing(false);
    rebuildTraces();
}

void TrendPlots::refresh() {
    if (following_) {
        const TimeWindow w = followedWindow();
        setTimeRange(QCPRange(w.from, w.to));
    }
    rebuildTraces();
    // Drawn with the window's next paint, in the same pass as the table's
    // new figures.
    update();
}

void TrendPlots::setDrawnUntil(double utcSeconds) {
    drawnUntil_ = utcSeconds;
    refresh();
}

// The whole widget's width rather than the plot area's: the plot area is
// only laid out at the next replot, and a few columns more than pixels cost
// little while fewer would drop detail.
int TrendPlots::columns() const { return std::max(width(), 100); }

void TrendPlots::rebuildTraces() {
    // The same view of an unchanged history: the graphs hold these traces,
    // and legend, value axes and shades were fitted to them.
    if (decimator_.upToDate(visibleWindow(), columns())) return;
    decimator_.decimate(visibleWindow(), columns(), traces_);
    QVector<QCPGraphData> points;
    for (int c = 1; c <= measure::kCircuitCount; ++c) {
        for (int k : {kCurrent, kVoltage}) {
            const Trace& trace = traces_.of(c, static_cast<Quantity>(k));
            points.resize(static_cast<int>(trace.size()));
            std::transform(trace.begin(), trace.end(), points.begin(),
                           [](const TracePoint& p) { return QCPGraphData(p.key, p.value); });
            QCPGraph* graph = graphs_[c - 1][k];
            graph->data()->set(points, true);
            // A trace with more points than pixel columns is a band of
            // min/max strokes: smoothing its edges shows nothing and costs
            // most of the drawing time.
            graph->setAntialiased(static_cast<int>(trace.size()) <= columns());
        }
    }
    updateLegend();
    autoscaleValues();
    placeShades();
}

void TrendPlots::updateLegend() {
    uint8_t wanted = history_.empty() ? 0 : history_.newest().chosen;
    for (int c = 1; c <= measure::kCircuitCount; ++c) {
        if (!traces_.of(c, Quantity::Current).empty() || !traces_.of(c, Quantity::Voltage).empty()) {
            wanted |= static_cast<uint8_t>(1U << (c - 1));
        }
    }
    if (wanted == inLegend_) return;
    inLegend_ = wanted;
    legend->clearItems();
    for (int c = 1; c <= measure::kCircuitCount; ++c) {
        if ((wanted >> (c - 1)) & 1U) legend->addItem(new LegendEntry(legend, graphs_[c - 1][kCurrent]));
    }
    // An empty legend would narrow the plots' column to its own width: it
    // stands in the layout only while it names a circuit. (Asking the grid
    // for an empty cell would print a warning on stderr.)
    const bool placed = legend->layout() == plotLayout();
    if (wanted != 0 && !placed) plotLayout()->addElement(0, 0, legend);
    if (wanted == 0 && placed) plotLayout()->take(legend);
    legend->setVisible(wanted != 0);
    styleGraphs();
}

void TrendPlots::autoscaleValues() {
    if (yLocked_) return;
    for (int k : {kCurrent, kVoltage}) {
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
        for (const auto& perCircuit : traces_.traces) {
            for (const TracePoint& p : perCircuit[k]) {
                if (!std::isfinite(p.value)) continue;
                low = std::min(low, p.value);
                high = std::max(high, p.value);
            }
        }
        if (low <= high) rects_[k]->axis(QCPAxis::atLeft)->setRange(paddedRange(low, high));
    }
}

void TrendPlots::rebuildShades() {
    for (const Shade& s : shades_) removeItem(s.item);
    shades_.clear();
    for (const LimitBand& band : limitBands(selectedCircuit_)) {
        QCPAxisRect* rect = rects_[static_cast<int>(band.quantity)];
        auto* item = new QCPItemRect(this);
        item->setLayer(QStringLiteral("bands"));
        item->setClipAxisRect(rect);
        const QColor fill = band.severity == Severity::Warning ? QColor(255, 210, 0, 80) : QColor(255, 64, 64, 40);
        item->setBrush(fill);
        item->setPen(Qt::NoPen);
        for (QCPItemPosition* p : {item->topLeft, item->bottomRight}) {
            p->setAxisRect(rect);
            p->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
            p->setTypeX(QCPItemPosition::ptAxisRectRatio);
            p->setTypeY(QCPItemPosition::ptPlotCoords);
        }
        shades_.push_back({item, band});
    }
}

void TrendPlots::placeShades() {
    for (const Shade& s : shades_) {
        // Open ends stop just past the visible range: painting to infinity
        // is not something a painter can do.
        const QCPRange r = rects_[static_cast<int>(s.band.quantity)]->axis(QCPAxis::atLeft)->range();
        const double reach = r.size() + 1.0;
        const double high = std::isfinite(s.band.high) ? s.band.high : std::max(r.upper, s.band.low) + reach;
        const double low = std::isfinite(s.band.low) ? s.band.low : std::min(r.lower, s.band.high) - reach;
        s.item->topLeft->setCoords(0, high);
        s.item->bottomRight->setCoords(1, low);
    }
}

int TrendPlots::heightForPlotsOf(int plotHeight) const {
    // Legend row, the time axis' tick labels and title, the margins and row
    // spacing of the layout. The rows share the height alike, and the lower
    // one's labels come out of its share: it gets two lines more.
    const int line = QFontMetrics(font()).height();
    return 2 * (plotHeight + 2 * line) + 2 * line + 60;
}

bool TrendPlots::saveWithTitle(const QString& path, const QString& title, bool pdf) {
    // A row of its own above the legend for as long as the file takes.
    auto* text = new QCPTextElement(this, title, QFont(font().family(), font().pointSize() + 1, QFont::Bold));
    plotLayout()->insertRow(0);
    plotLayout()->setRowStretchFactor(0, 0.001);
    plotLayout()->addElement(0, 0, text);
    const bool saved =
        pdf ? savePdf(path, width(), height(), QCP::epAllowCosmetic, QStringLiteral("currentsense"), title)
            : savePng(path, width(), height());
    plotLayout()->remove(text);
    // Takes the title's row away, and the legend's too while it is empty;
    // that one is put back.
    plotLayout()->simplify();
    if (legend->layout() != plotLayout()) {
        plotLayout()->insertRow(0);
        plotLayout()->setRowStretchFactor(0, 0.001);
    }
    update();
    return saved;
}

void TrendPlots::onLegendClick(QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
    auto* entry = qobject_cast<QCPPlottableLegendItem*>(item);
    if (entry == nullptr) return;
    for (int c = 1; c <= measure::kCircuitCount; ++c) {
        if (entry->plottable() == graphs_[c - 1][kCurrent]) emit circuitClicked(c);
    }
}

void TrendPlots::onDoubleClick(QMouseEvent*) { follow(); }

void TrendPlots::keyPressEvent(QKeyEvent* event) {
    QCPAxis* time = rects_[kCurrent]->axis(QCPAxis::atBottom);
    const double width = time->range().size();
    switch (event->key()) {
        case Qt::Key_Left:
            time->moveRange(-kPanStep * width);
            break;
        case Qt::Key_Right:
            time->moveRange(kPanStep * width);
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            time->scaleRange(1.0 / kZoomStep, time->range().center());
            break;
        case Qt::Key_Minus:
            time->scaleRange(kZoomStep, time->range().center());
            break;
        case Qt::Key_Home:
            follow();
            break;
        default:
            QCustomPlot::keyPressEvent(event);
            return;
    }
    update();
    event->accept();
}

void TrendPlots::resizeEvent(QResizeEvent* event) {
    // Decimated afresh only when the number of pixel columns changed (a
    // change of height alone keeps the traces), and before the replot the
    // base class runs for the new size, so that it draws them.
    rebuildTraces();
    QCustomPlot::resizeEvent(event);
}

}  // namespace trends
