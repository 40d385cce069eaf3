#include "trends/trace_graph.h"

#include <cmath>

namespace trends {

namespace {

bool breaksLine(const QPointF& p) { return !std::isfinite(p.x()) || !std::isfinite(p.y()); }

// A thin solid line on the screen. Wide pens (a selected circuit), exported
// and printed plots keep the library's own drawing.
bool drawnHere(const QCPPainter& painter) {
    const double width = painter.pen().widthF();
    const bool thin = width == 0.0 || qFuzzyCompare(width, 1.0);
    return thin && painter.pen().style() == Qt::SolidLine && !painter.modes().testFlag(QCPPainter::pmVectorized) &&
           !painter.modes().testFlag(QCPPainter::pmNoCaching);
}

}  // namespace

void TraceGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
    if (!drawnHere(*painter)) {
        QCPGraph::drawLinePlot(painter, lines);
        return;
    }
    if (painter->pen().color().alpha() == 0) return;
    applyDefaultAntialiasingHint(painter);
    QPen pen = painter->pen();
    pen.setWidth(0);  // cosmetic: one device pixel, as the library draws it too
    painter->setPen(pen);
    // Without antialiasing the library rounds each end to a whole pixel;
    // the same points then light the same pixels.
    const bool rounded = !painter->testRenderHint(QPainter::Antialiasing);
    const QPointF* points = lines.constData();
    const int count = static_cast<int>(lines.size());
    QPolygon whole;
    int runStart = 0;
    for (int i = 0; i <= count; ++i) {
        if (i < count && !breaksLine(points[i])) continue;
        const int n = i - runStart;
        if (n > 1 && rounded) {
            whole.resize(n);
            for (int j = 0; j < n; ++j) whole[j] = points[runStart + j].toPoint();
            painter->drawPolyline(whole.constData(), n);
        } else if (n > 1) {
            painter->drawPolyline(points + runStart, n);
        }
        runStart = i + 1;
    }
}

}  // namespace trends
