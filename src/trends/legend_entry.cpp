#include "trends/legend_entry.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace trends {

const LegendEntry::Name& LegendEntry::name() const {
    const QString text = mPlottable->name();
    const QFont font = getFont();
    const int iconHeight = mParentLegend->iconSize().height();
    if (name_.text == text && name_.font == font && name_.iconHeight == iconHeight) return name_;
    name_.text = text;
    name_.font = font;
    name_.iconHeight = iconHeight;
    name_.bounds = QFontMetrics(font).boundingRect(0, 0, 0, iconHeight, Qt::TextDontClip, text);
    name_.laidOut = QStaticText(text);
    name_.laidOut.setTextFormat(Qt::PlainText);
    name_.laidOut.prepare(QTransform(), font);
    return name_;
}

QSize LegendEntry::minimumOuterSizeHint() const {
    if (mPlottable == nullptr) return {};
    const QSize icon = mParentLegend->iconSize();
    const QRect text = name().bounds;
    return {icon.width() + mParentLegend->iconTextPadding() + text.width() + mMargins.left() + mMargins.right(),
            std::max(text.height(), icon.height()) + mMargins.top() + mMargins.bottom()};
}

// Draws as the library's entry does: the name beside the icon, their tops
// aligned, then the icon and its border.
void LegendEntry::draw(QCPPainter* painter) {
    if (mPlottable == nullptr) return;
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
    const int halfPen = static_cast<int>(std::ceil(border.widthF() * 0.5)) + 1;
    painter->setClipRect(mOuterRect.adjusted(-halfPen, -halfPen, halfPen, halfPen));
    painter->drawRect(iconRect);
}

}  // namespace trends
