#include "trends/reference_overlay.h"

#include <algorithm>
#include <cmath>

#include "record/history.h"
#include "record/session.h"
#include "trends/circuit_style.h"
#include "trends/trace_graph.h"
#include "trends/trend_plots.h"

namespace trends {
namespace {

// How much of the circuit's colour a reference trace keeps: lighter than the
// recording's own, still telling the circuits apart.
constexpr int kReferenceAlpha = 140;

// Seconds since the common start, as h:mm:ss, with ticks at whole steps of
// elapsed time rather than of the clock.
class ElapsedTicker : public QCPAxisTickerTime {
public:
    explicit ElapsedTicker(double origin) {
        setTickOrigin(origin);
        setTimeFormat(QStringLiteral("%h:%m:%s"));
        setFieldWidth(tuHours, 1);
        setTickCount(8);
    }

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override {
        return QCPAxisTickerTime::getTickLabel(tick - tickOrigin(), locale, formatChar, precision);
    }
};

}  // namespace

ReferenceOverlay::ReferenceOverlay(TrendPlots& plots, std::shared_ptr<record::Session> reference, double originUtc,
                                   double referenceStartUtc)
    : plots_(plots),
      reference_(std::move(reference)),
      originUtc_(originUtc),
      shift_(originUtc - referenceStartUtc),
      decimator_(reference_->history()) {
    setObjectName(QStringLiteral("referenceOverlay"));
    build();
    connect(&plots_, &TrendPlots::aboutToDraw, this, &ReferenceOverlay::beforeDrawing);
    // A longer reference is seen to its end when the view follows.
    const record::History& history = reference_->history();
    plots_.setDrawnUntil(history.empty() ? 0 : history.newest().utcSeconds + shift_);
}

ReferenceOverlay::~ReferenceOverlay() {
    // The pictures from here on are the recording's alone.
    disconnect(&plots_, nullptr, this, nullptr);
    for (auto& perCircuit : graphs_) {
        for (QCPGraph* g : perCircuit) plots_.removeGraph(g);
    }
    QCPAxis* time = plots_.rectFor(Quantity::Voltage)->axis(QCPAxis::atBottom);
    for (Quantity q : {Quantity::Current, Quantity::Voltage}) {
        plots_.rectFor(q)->axis(QCPAxis::atBottom)->setTicker(localTicker_);
    }
    time->setLabel(localLabel_);
    plots_.setDrawnUntil(0);
}

void ReferenceOverlay::build() {
    for (int c = 1; c <= measure::kCircuitCount; ++c) {
        QColor colour = circuitColour(c);
        colour.setAlpha(kReferenceAlpha);
        QPen pen(colour, 1.0, Qt::DashLine);
        pen.setCosmetic(true);
        for (Quantity q : {Quantity::Current, Quantity::Voltage}) {
            QCPAxisRect* rect = plots_.rectFor(q);
            QCPGraph* g = new TraceGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
            g->setObjectName(QStringLiteral("referenceGraph%1%2").arg(c).arg(q == Quantity::Current ? 'I' : 'V'));
            g->setName(circuitName(c) + tr(" (reference)"));
            g->removeFromLegend();
            g->setAdaptiveSampling(false);
            g->setPen(pen);
            graphs_[c - 1][static_cast<int>(q)] = g;
        }
    }
    QCPAxis* time = plots_.rectFor(Quantity::Voltage)->axis(QCPAxis::atBottom);
    localTicker_ = time->ticker();
    localLabel_ = time->label();
    auto elapsed = QSharedPointer<ElapsedTicker>::create(originUtc_);
    for (Quantity q : {Quantity::Current, Quantity::Voltage}) {
        plots_.rectFor(q)->axis(QCPAxis::atBottom)->setTicker(elapsed);
    }
    time->setLabel(tr("Elapsed time (h:mm:ss)"));
}

// Every picture, whatever moved the view (follow, span, drag, zoom): the
// decimator keeps the traces while view and width stay the same.
void ReferenceOverlay::beforeDrawing() {
    const TimeWindow shown = plots_.visibleWindow();
    const TimeWindow window{shown.from - shift_, shown.to - shift_};
    const int columns = std::max(plots_.width(), 100);
    if (!decimator_.upToDate(window, columns)) {
        decimator_.decimate(window, columns, traces_);
        QVector<QCPGraphData> points;
        for (int c = 1; c <= measure::kCircuitCount; ++c) {
            for (Quantity q : {Quantity::Current, Quantity::Voltage}) {
                const Trace& trace = traces_.of(c, q);
                points.resize(static_cast<int>(trace.size()));
                std::transform(trace.begin(), trace.end(), points.begin(),
                               [this](const TracePoint& p) { return QCPGraphData(p.key + shift_, p.value); });
                graphFor(c, q)->data()->set(points, true);
            }
        }
    }
    widenValueAxes();
}

// The plots fit their value axes to the recording's own traces; a reference
// reaching beyond them widens them (a locked axis stays as it is).
void ReferenceOverlay::widenValueAxes() {
    if (plots_.yLocked()) return;
    for (Quantity q : {Quantity::Current, Quantity::Voltage}) {
        QCPAxis* axis = plots_.rectFor(q)->axis(QCPAxis::atLeft);
        QCPRange range = axis->range();
        bool wider = false;
        for (int c = 1; c <= measure::kCircuitCount; ++c) {
            for (const TracePoint& p : traces_.of(c, q)) {
                if (!std::isfinite(p.value) || range.contains(p.value)) continue;
                range.expand(p.value);
                wider = true;
            }
        }
        if (wider) axis->setRange(range);
    }
}

}  // namespace trends
