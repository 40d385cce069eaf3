/*
 * Swaps a QCustomPlot axis's own painter for one that caches the tick-label key, so an axis
 * redrawn every cycle does not rebuild that key each time. useAxisPainter reaches the axis's
 * protected painter member, copies the old painter's settings into an AxisPainter, and deletes the
 * old one. After that the library calls generateLabelParameterHash as usual and gets the kept
 * value while its inputs are unchanged.
 */
#include "trends/axis_painter.h"

#include <utility>

namespace trends {

// The base constructor takes only the plot, so every setting of the painter being replaced is
// copied over here. A member left out would keep the library's default at the next draw.
AxisPainter::AxisPainter(QCustomPlot* plot, const QCPAxisPainterPrivate& settings) : QCPAxisPainterPrivate(plot) {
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

QByteArray AxisPainter::generateLabelParameterHash() const {
    Key& h = key_;
    // The key is rebuilt only when none was built yet or one of the fields it was built from
    // differs. key_ is mutable because this override is const.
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

void useAxisPainter(QCPAxis* axis) {
    QCPAxisPainterPrivate*& painter = axis->*AxisPainterSlot::member();
    // A second call on the same axis finds the replacement and returns, so settings are never
    // copied or deleted twice.
    if (dynamic_cast<AxisPainter*>(painter) != nullptr) return;
    auto* replacement = new AxisPainter(axis->parentPlot(), *painter);
    // The library's painter is deleted only after the slot already holds the replacement.
    delete std::exchange(painter, replacement);
}

}  // namespace trends
