#include "trends/cell_text_delegate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "trends/glyph_cache.h"

namespace trends {

CellTextDelegate::CellTextDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

CellTextDelegate::~CellTextDelegate() = default;

GlyphCache& CellTextDelegate::cacheFor(const QFont& font) const {
    if (cache_ == nullptr || cache_->font() != font) cache_ = std::make_unique<GlyphCache>(font);
    return *cache_;
}

namespace {

// Of a cell drawn from kept glyphs (no icon, no check box): nothing but its
// text, no selection, focus, hover or background.
bool bare(const QStyleOptionViewItem& item) {
    return !(item.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver)) &&
           item.backgroundBrush.style() == Qt::NoBrush;
}

}  // namespace

int CellTextDelegate::textAdvance(const QFont& font, const QString& text) const {
    const std::optional<GlyphCache::Line> line = cacheFor(font).line(text);
    return line ? qRound(line->advance) : QFontMetrics(font).horizontalAdvance(text);
}

// Asked once per style and state, by drawing such a cell without text.
bool CellTextDelegate::styleDrawsBareCells(const QStyle* style, const QStyleOptionViewItem& item) const {
    const int state = static_cast<int>(item.state & (QStyle::State_Enabled | QStyle::State_Active));
    const auto key = std::make_pair(style, state);
    auto known = bareCellLooks_.find(key);
    if (known != bareCellLooks_.end()) return known->second;
    QStyleOptionViewItem probe = item;
    probe.text.clear();
    probe.rect = QRect(0, 0, 24, 16);
    QImage image(probe.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    style->drawControl(QStyle::CE_ItemViewItem, &probe, &painter, probe.widget);
    painter.end();
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y) {
        for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) != 0;
    }
    return bareCellLooks_[key] = drawn;
}

void CellTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const bool plain = !item.text.isEmpty() && item.icon.isNull() &&
                       !item.features.testFlag(QStyleOptionViewItem::HasCheckIndicator) &&
                       !item.text.contains(QChar::LineSeparator) && !item.text.contains(QLatin1Char('\n'));
    const QWidget* widget = item.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // Without icon or check box the text has the whole cell, less the
    // style's margins (asking the style would lay the text out to size it).
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = item.rect.adjusted(margin, 0, -margin, 0);
    // A line that fits is laid out alike whether the view wraps words or not.
    std::optional<GlyphCache::Line> line;
    if (plain) line = cacheFor(item.font).line(item.text);
    if (!line || line->width > textRect.width()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Background, selection and focus as the style draws them, without text;
    // most cells have none of them, and most styles then draw nothing.
    if (!bare(item) || styleDrawsBareCells(style, item)) {
        QStyleOptionViewItem withoutText = item;
        withoutText.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &withoutText, painter, widget);
    }

    const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (item.state & QStyle::State_Active) ? QPalette::Normal
                                                                             : QPalette::Inactive;
    const QPalette::ColorRole role = item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
    const QFontMetricsF metrics(item.font);
    // A laid-out line is as tall as ascent and descent, rounded up.
    const QSize lineSize(textRect.width(), static_cast<int>(std::ceil(metrics.ascent() + metrics.descent())));
    const QRect lineRect = QStyle::alignedRect(item.direction, item.displayAlignment, lineSize, textRect);
    const Qt::Alignment horizontal = QStyle::visualAlignment(item.direction, item.displayAlignment);
    qreal x = lineRect.left();
    if (horizontal & Qt::AlignRight) {
        x = lineRect.left() + lineRect.width() - line->advance;
    } else if (horizontal & Qt::AlignHCenter) {
        x = lineRect.left() + (lineRect.width() - line->advance) / 2;
    }
    painter->save();
    painter->setClipRect(textRect, Qt::IntersectClip);
    painter->setPen(item.palette.color(group, role));
    painter->drawGlyphRun(QPointF(x, lineRect.top() + metrics.ascent()), line->run);
    painter->restore();
}

}  // namespace trends
