#pragma once

#include <qcustomplot.h>

#include <QFont>
#include <QImage>
#include <QPen>
#include <QRect>
#include <QSize>
#include <QStaticText>
#include <QString>

#include "trends/trace_graph.h"

namespace trends {

// A legend entry that lays its name out once, and keeps its picture while
// nothing it shows changes. The library's entry measures, lays out and draws
// the name glyph by glyph at every layout pass and every paint, and the plots
// do both at each new cycle, for names that never change.
class LegendEntry : public QCPPlottableLegendItem {
    Q_OBJECT
public:
    LegendEntry(QCPLegend* legend, TraceGraph* graph) : QCPPlottableLegendItem(legend, graph), graph_(graph) {}

protected:
    void draw(QCPPainter* painter) override;
    QSize minimumOuterSizeHint() const override;

private:
    struct Name {
        QString text;
        QFont font;
        int iconHeight = -1;  // none yet
        QRect bounds;
        QStaticText laidOut;
    };
    const Name& name() const;
    void drawOn(QCPPainter* painter);
    bool keepable(const QCPPainter& painter, const QRect& area) const;
    bool drawKept(QCPPainter* painter);

    // What the kept picture shows, and where it goes.
    struct Look {
        QString text;
        QFont font;
        QColor textColour, background;
        QPen pen, border;
        QBrush brush;
        QCPGraph::LineStyle line = QCPGraph::lsNone;
        QCPScatterStyle::ScatterShape scatter = QCPScatterStyle::ssNone;
        QSize icon;
        int padding = 0;
        QRect area, rect;
        QPainter::RenderHints hints;
        bool operator==(const Look& o) const;
    };

    TraceGraph* graph_;
    mutable Name name_;
    Look keptLook_;
    QImage kept_;
};

}  // namespace trends
