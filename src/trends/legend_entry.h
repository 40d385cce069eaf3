#pragma once

#include <qcustomplot.h>

#include <QFont>
#include <QRect>
#include <QSize>
#include <QStaticText>
#include <QString>

#include "trends/trace_graph.h"

namespace trends {

// A legend entry that lays its name out once. The library's entry measures
// and lays out the name at every layout pass and every paint, and the plots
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

    TraceGraph* graph_;
    mutable Name name_;
};

}  // namespace trends
