/*
 * LegendEntry draws a plottable's legend entry itself. name() caches the name's measured bounds
 * and a prepared QStaticText, keyed on text, font and icon height, and minimumOuterSizeHint sizes
 * the entry from those bounds. draw first tries drawKept: when keepable accepts the painter and
 * clip area, drawOn renders into an RGB32 image filled with the legend's colour, and that image is
 * reused while the compared Look stays equal; otherwise drawOn paints straight onto the plot.
 */
#include "trends/legend_entry.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <utility>

namespace trends {

const LegendEntry::Name& LegendEntry::name() const {
    const QString text = mPlottable->name();
    const QFont font = getFont();
    const int iconHeight = mParentLegend->iconSize().height();
    // name_ is mutable so this const method can refresh it; the work is redone only when one of
    // the three keys changes.
    if (name_.text == text && name_.font == font && name_.iconHeight == iconHeight) return name_;
    name_.text = text;
    name_.font = font;
    name_.iconHeight = iconHeight;
    // A zero-width rect of icon height as the start; TextDontClip lets the bounds grow to the
    // whole text.
    name_.bounds = QFontMetrics(font).boundingRect(0, 0, 0, iconHeight, Qt::TextDontClip, text);
    name_.laidOut = QStaticText(text);
    name_.laidOut.setTextFormat(Qt::PlainText);
    name_.laidOut.prepare(QTransform(), font);
    return name_;
}

QSize LegendEntry::minimumOuterSizeHint() const {
    // An entry with no plottable takes no room and draws nothing.
    if (mPlottable == nullptr) return {};
    const QSize icon = mParentLegend->iconSize();
    const QRect text = name().bounds;
    return {icon.width() + mParentLegend->iconTextPadding() + text.width() + mMargins.left() + mMargins.right(),
            std::max(text.height(), icon.height()) + mMargins.top() + mMargins.bottom()};
}

void LegendEntry::draw(QCPPainter* painter) {
    if (mPlottable == nullptr) return;
    if (!drawKept(painter)) drawOn(painter);
}

bool LegendEntry::Look::operator==(const Look& o) const {
    return text == o.text && font == o.font && textColour == o.textColour && background == o.background &&
           pen == o.pen && border == o.border && brush == o.brush && line == o.line && scatter == o.scatter &&
           icon == o.icon && padding == o.padding && area == o.area && rect == o.rect && hints == o.hints;
}

// Where the picture can be kept: on screen, at one device pixel per pixel,
// with the painter clipped to the entry as the library leaves it, over a
// legend of one opaque colour and no border within reach, nothing selected.
bool LegendEntry::keepable(const QCPPainter& painter, const QRect& area) const {
    const QBrush background = mParentLegend->brush();
    const QPaintDevice* device = painter.device();
    const QPen border = mParentLegend->borderPen();
    // A border of width 1.5 gives a reach of ceil(1.5) + 1 = 3 pixels that the area must stay
    // clear of on every side.
    const int reach = border.style() == Qt::NoPen ? 0 : static_cast<int>(std::ceil(border.widthF())) + 1;
    // The image is opaque and filled with the legend's colour and copied pixel for pixel, so it
    // needs an identity transform, one device pixel per pixel and a solid opaque background;
    // selection changes the look without being part of Look.
    return painter.modes() == QCPPainter::pmDefault && painter.transform().isIdentity() && device != nullptr &&
           qFuzzyCompare(device->devicePixelRatio(), 1.0) && !area.isEmpty() && painter.clipRegion() == QRegion(area) &&
           mParentLegend->outerRect().adjusted(reach, reach, -reach, -reach).contains(area) &&
           background.style() == Qt::SolidPattern && background.color().alpha() == 255 &&
           mParentLegend->selectedParts() == QCPLegend::spNone && !mSelected;
}

// The entry's picture over the legend's colour, drawn as drawOn draws it and
// kept while it would come out the same.
bool LegendEntry::drawKept(QCPPainter* painter) {
    const QRect area = painter->clipBoundingRect().toAlignedRect();
    if (!keepable(*painter, area)) return false;
    const Name& shown = name();
    Look look{shown.text,
              shown.font,
              getTextColor(),
              mParentLegend->brush().color(),
              graph_->pen(),
              getIconBorderPen(),
              graph_->brush(),
              graph_->lineStyle(),
              graph_->scatterStyle().shape(),
              mParentLegend->iconSize(),
              mParentLegend->iconTextPadding(),
              area,
              mRect,
              painter->renderHints()};
    // Any field of Look that differs, placement included, draws the picture anew.
    if (kept_.isNull() || !(look == keptLook_)) {
        kept_ = QImage(area.size(), QImage::Format_RGB32);
        kept_.fill(look.background);
        QCPPainter picture(&kept_);
        picture.setRenderHints(look.hints);
        // drawOn draws in plot pixels; shifting by the area's corner lands them on the image from
        // its origin.
        picture.translate(-area.topLeft());
        picture.setClipRect(area);
        drawOn(&picture);
        keptLook_ = std::move(look);
    }
    // true tells draw that the entry is done.
    painter->drawImage(area.topLeft(), kept_);
    return true;
}

// Draws as the library's entry does: the name beside the icon, their tops
// aligned, then the icon and its border.
void LegendEntry::drawOn(QCPPainter* painter) {
    const Name& shown = name();
    painter->setFont(shown.font);
    painter->setPen(QPen(getTextColor()));
    const QSize iconSize = mParentLegend->iconSize();
    const QRect iconRect(mRect.topLeft(), iconSize);
    painter->drawStaticText(QPoint(mRect.x() + iconSize.width() + mParentLegend->iconTextPadding(), mRect.y()),
                            shown.laidOut);
    painter->save();
    painter->setClipRect(iconRect, Qt::IntersectClip);
    graph_->drawIcon(painter, iconRect);
    painter->restore();
    const QPen border = getIconBorderPen();
    if (border.style() == Qt::NoPen) return;
    painter->setPen(border);
    painter->setBrush(Qt::NoBrush);
    // For a 1-pixel border, ceil(0.5) + 1 = 2: the clip is widened so the border's stroke past the
    // outer rect is not cut off.
    const int halfPen = static_cast<int>(std::ceil(border.widthF() * 0.5)) + 1;
    painter->setClipRect(mOuterRect.adjusted(-halfPen, -halfPen, halfPen, halfPen));
    painter->drawRect(iconRect);
}

}  // namespace trends
