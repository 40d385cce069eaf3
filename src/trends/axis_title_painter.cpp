/*
 * Replaces a QCustomPlot axis painter with one that measures its title text once and reuses the
 * height until the title, its font or the device resolution change. size() and draw() blank the
 * label around the base call, so the library lays out and draws everything but the title. size()
 * then adds the title's measured height plus padding. draw() finds the title's distance from the
 * axis line in the zero-depth box the library leaves, draws the title and sets the selection box.
 * The label key is cached as in AxisPainter, and keepAxisTitleMeasured installs this painter once
 * per axis.
 */
#include "trends/axis_title_painter.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QTransform>
#include <algorithm>
#include <utility>

namespace trends {

// Copies every setting from the painter it replaces, since the base constructor takes only the
// plot.
AxisTitlePainter::AxisTitlePainter(QCustomPlot* plot, const QCPAxisPainterPrivate& settings)
    : QCPAxisPainterPrivate(plot) {
    type = settings.type;
    basePen = settings.basePen;
    lowerEnding = settings.lowerEnding;
    upperEnding = settings.upperEnding;
    labelPadding = settings.labelPadding;
    labelFont = settings.labelFont;
    labelColor = settings.labelColor;
    label = settings.label;
    tickLabelPadding = settings.tickLabelPadding;
    tickLabelRotation = settings.tickLabelRotation;
    tickLabelSide = settings.tickLabelSide;
    substituteExponent = settings.substituteExponent;
    numberMultiplyCross = settings.numberMultiplyCross;
    tickLengthIn = settings.tickLengthIn;
    tickLengthOut = settings.tickLengthOut;
    subTickLengthIn = settings.subTickLengthIn;
    subTickLengthOut = settings.subTickLengthOut;
    tickPen = settings.tickPen;
    subTickPen = settings.subTickPen;
    tickLabelFont = settings.tickLabelFont;
    tickLabelColor = settings.tickLabelColor;
    axisRect = settings.axisRect;
    viewportRect = settings.viewportRect;
    offset = settings.offset;
    abbreviateDecimalPowers = settings.abbreviateDecimalPowers;
    reversedEndings = settings.reversedEndings;
    subTickPositions = settings.subTickPositions;
    tickPositions = settings.tickPositions;
    tickLabels = settings.tickLabels;
}

int AxisTitlePainter::titleHeight(const QFontMetrics& metrics, int flags, int dpi, Measure& kept) const {
    // A height of 0 counts as not measured, so a title that measures no height is measured again
    // on each call. Otherwise, any change of text, font or dpi triggers a new measurement.
    if (kept.height == 0 || kept.text != label || kept.font != labelFont || kept.dpi != dpi) {
        kept = {label, labelFont, dpi, metrics.boundingRect(0, 0, 0, 0, flags, label).height()};
    }
    return kept.height;
}

int AxisTitlePainter::size() {
    // Blanking the label makes the base size cover the ticks and tick labels only. The title is
    // restored right after, so the next draw still has it.
    const QString title = std::exchange(label, QString());
    int result = QCPAxisPainterPrivate::size();
    label = title;
    if (!label.isEmpty()) {
        const int flags = Qt::TextDontClip | Qt::AlignHCenter | Qt::AlignVCenter;
        // Sizing measures with dpi 0 into its own cache, forSize_, apart from draw's. This keeps
        // the two callers' different flags and resolutions from overwriting each other's kept
        // height.
        result += titleHeight(QFontMetrics(labelFont), flags, 0, forSize_) + labelPadding;
    }
    return result;
}

namespace {

// Where the axis line runs, as the library places it.
QPoint originOf(QCPAxis::AxisType type, const QRect& rect, int offset) {
    switch (type) {
        case QCPAxis::atLeft:
            return rect.bottomLeft() + QPoint(-offset, 0);
        case QCPAxis::atRight:
            return rect.bottomRight() + QPoint(offset, 0);
        case QCPAxis::atTop:
            return rect.topLeft() + QPoint(0, -offset);
        case QCPAxis::atBottom:
            break;
    }
    // atBottom, and any type not named above, uses the bottom-left corner pushed down by the
    // offset.
    return rect.bottomLeft() + QPoint(0, offset);
}

// The title's box in the library's terms: `distance` from the axis line,
// `height` deep, outwards.
QRect titleBox(QCPAxis::AxisType type, const QRect& rect, QPoint origin, int distance, int height) {
    QRect box;
    switch (type) {
        case QCPAxis::atLeft:
            box.setCoords(origin.x() - distance - height, rect.top(), origin.x() - distance, rect.bottom());
            break;
        case QCPAxis::atRight:
            box.setCoords(origin.x() + distance + height, rect.top(), origin.x() + distance, rect.bottom());
            break;
        case QCPAxis::atTop:
            box.setCoords(rect.left(), origin.y() - distance - height, rect.right(), origin.y() - distance);
            break;
        case QCPAxis::atBottom:
            box.setCoords(rect.left(), origin.y() + distance + height, rect.right(), origin.y() + distance);
            break;
    }
    // Right and bottom coordinates are given outer edge first, so normalized() puts them in order.
    // For atLeft with origin.x 50, distance 30 and height 14, the box spans x 6 to 20.
    return box.normalized();
}

// How far from the axis line a title box of no depth lies.
int distanceFromLine(QCPAxis::AxisType type, QPoint origin, const QRect& box) {
    switch (type) {
        case QCPAxis::atLeft:
            return origin.x() - box.left();
        case QCPAxis::atRight:
            return box.left() - origin.x();
        case QCPAxis::atTop:
            return origin.y() - box.top();
        case QCPAxis::atBottom:
            break;
    }
    // The distance is measured from the box's near edge: for atBottom, a box whose top is at 120
    // with the line at 100 lies 20 from it.
    return box.top() - origin.y();
}

}  // namespace

void AxisTitlePainter::draw(QCPPainter* painter) {
    // Ticks reaching outwards by less than nothing place the title elsewhere;
    // vector exports are drawn once. Both are left to the library.
    if (label.isEmpty() || std::max(tickLengthOut, subTickLengthOut) < 0 ||
        painter->modes().testFlag(QCPPainter::pmVectorized)) {
        QCPAxisPainterPrivate::draw(painter);
        return;
    }
    // Without a title the library draws the rest, and leaves the title's
    // box, of no depth, where the title begins: its distance from the line.
    const QString title = std::exchange(label, QString());
    QCPAxisPainterPrivate::draw(painter);
    label = title;
    const QPoint origin = originOf(type, axisRect, offset);
    // This is read after the base draw, which has just set mLabelSelectionBox to the empty title's
    // box.
    const int distance = distanceFromLine(type, origin, mLabelSelectionBox);
    painter->setFont(labelFont);
    const QPaintDevice* device = painter->device();
    // Without a device the dpi is 0, the same key that size() uses.
    const int dpi = device != nullptr ? device->logicalDpiY() : 0;
    // The height is measured with the painter's own metrics, which follow the font just set on it.
    const int height = titleHeight(painter->fontMetrics(), Qt::TextDontClip, dpi, forDraw_);
    drawTitle(painter, origin, distance, height);
    // Replaces the library's zero-depth box, so the title's full area is the one that can be
    // selected.
    mLabelSelectionBox = titleBox(type, axisRect, origin, distance, height);
}

void AxisTitlePainter::drawTitle(QCPPainter* painter, QPoint origin, int distance, int height) {
    const int flags = Qt::TextDontClip | Qt::AlignCenter;
    painter->setPen(QPen(labelColor));
    // The left and right cases rotate the painter. The saved transform is put back so that later
    // drawing is not turned.
    const QTransform before = painter->transform();
    switch (type) {
        case QCPAxis::atLeft:
            // For atLeft, the text origin sits at the title's outer edge and the bottom of the
            // axis. Turning by -90 runs the text upwards along the axis, with the axis height as
            // its width.
            painter->translate(origin.x() - distance - height, origin.y());
            painter->rotate(-90);
            painter->drawText(0, 0, axisRect.height(), height, flags, label);
            break;
        case QCPAxis::atRight:
            // For atRight, the origin is at the outer edge and the top of the axis, turned by 90
            // so the text runs downwards.
            painter->translate(origin.x() + distance + height, origin.y() - axisRect.height());
            painter->rotate(90);
            painter->drawText(0, 0, axisRect.height(), height, flags, label);
            break;
        case QCPAxis::atTop:
            painter->drawText(origin.x(), origin.y() - distance - height, axisRect.width(), height, flags, label);
            break;
        case QCPAxis::atBottom:
            painter->drawText(origin.x(), origin.y() + distance, axisRect.width(), height, flags, label);
            break;
    }
    painter->setTransform(before);
}

QByteArray AxisTitlePainter::generateLabelParameterHash() const {
    Hash& h = hash_;
    const bool same = h.known && h.rotation == tickLabelRotation && h.side == tickLabelSide &&
                      h.exponent == substituteExponent && h.cross == numberMultiplyCross &&
                      h.colour == tickLabelColor && h.font == tickLabelFont;
    if (!same) {
        h = {true,
             tickLabelRotation,
             tickLabelSide,
             substituteExponent,
             numberMultiplyCross,
             tickLabelColor,
             tickLabelFont,
             QCPAxisPainterPrivate::generateLabelParameterHash()};
    }
    return h.value;
}

namespace {

// The library keeps an axis's painter to itself; a class derived from the
// axis may name the member, and so hand out a pointer to it.
struct AxisPainterSlot : QCPAxis {
    static QCPAxisPainterPrivate* QCPAxis::*member() { return &AxisPainterSlot::mAxisPainter; }
};

}  // namespace

void keepAxisTitleMeasured(QCPAxis* axis) {
    QCPAxisPainterPrivate*& painter = axis->*AxisPainterSlot::member();
    // Repeat calls find the replacement and leave it, so settings are copied and the old painter
    // is deleted only once.
    if (dynamic_cast<AxisTitlePainter*>(painter) != nullptr) return;
    auto* replacement = new AxisTitlePainter(axis->parentPlot(), *painter);
    delete std::exchange(painter, replacement);
}

}  // namespace trends
