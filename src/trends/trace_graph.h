#pragma once

#include <qcustomplot.h>

namespace trends {

// A graph whose one-pixel line goes to the painter as one polyline per
// unbroken run. The plot's fast-line hint, which wide pens need, hands a
// line over a segment at a time, and for a thin cosmetic pen every call sets
// up the raster engine's line drawing again: a dense trace is thousands of
// segments.
class TraceGraph : public QCPGraph {
public:
    TraceGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

    // The graph's icon, for a legend entry of our own.
    void drawIcon(QCPPainter* painter, const QRectF& rect) const { drawLegendIcon(painter, rect); }

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
};

}  // namespace trends
