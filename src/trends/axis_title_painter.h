#pragma once

#include <qcustomplot.h>

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPoint>
#include <QString>

namespace trends {

// Draws an axis as the library's own painter does, but measures the axis
// title once rather than at every picture, and spells out the tick labels'
// font once rather than at every picture to learn whether its kept tick
// labels still hold. The plots draw their axes at each new cycle, with titles
// and fonts that never change.
class AxisTitlePainter : public QCPAxisPainterPrivate {
public:
    // Takes the settings of the painter it replaces.
    AxisTitlePainter(QCustomPlot* plot, const QCPAxisPainterPrivate& settings);

    void draw(QCPPainter* painter) override;
    int size() override;

protected:
    QByteArray generateLabelParameterHash() const override;

private:
    struct Measure {
        QString text;
        QFont font;
        int dpi = 0;
        int height = 0;
    };
    int titleHeight(const QFontMetrics& metrics, int flags, int dpi, Measure& kept) const;
    void drawTitle(QCPPainter* painter, QPoint origin, int distance, int height);

    Measure forSize_, forDraw_;
    struct Hash {
        bool known = false;
        double rotation = 0;
        QCPAxis::LabelSide side = QCPAxis::lsOutside;
        bool exponent = false, cross = false;
        QColor colour;
        QFont font;
        QByteArray value;
    };
    mutable Hash hash_;
};

// Gives `axis` an AxisTitlePainter in place of the library's painter.
void keepAxisTitleMeasured(QCPAxis* axis);

}  // namespace trends
