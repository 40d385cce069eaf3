#pragma once

#include <qcustomplot.h>

#include <QByteArray>
#include <QColor>
#include <QFont>

namespace trends {

// Draws an axis as the library's own painter does, but spells out the tick
// labels' font once rather than at every picture. The library builds that
// key, font written out as text, each time it draws an axis, to learn whether
// its kept tick labels still hold; the plots draw their axes at each new
// cycle, with fonts that never change.
class AxisPainter : public QCPAxisPainterPrivate {
public:
    // Takes the settings of the painter it replaces.
    AxisPainter(QCustomPlot* plot, const QCPAxisPainterPrivate& settings);

protected:
    QByteArray generateLabelParameterHash() const override;

private:
    // What the key is made of, and the key.
    struct Key {
        bool known = false;
        double rotation = 0;
        QCPAxis::LabelSide side = QCPAxis::lsOutside;
        bool exponent = false, cross = false;
        QColor colour;
        QFont font;
        QByteArray value;
    };
    mutable Key key_;
};

// Gives `axis` an AxisPainter in place of the library's painter.
void useAxisPainter(QCPAxis* axis);

}  // namespace trends
