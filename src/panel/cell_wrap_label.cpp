#include "panel/cell_wrap_label.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include "panel/twips.h"

namespace panel {
namespace {

bool hasRunOfBlanks(const QString& caption) { return caption.contains(QLatin1String("  ")); }

}  // namespace

bool CellWrapLabel::breaksByCells() const {
    return hasRunOfBlanks(text()) && contentsRect().height() >= 2 * fontMetrics().lineSpacing();
}

QStringList CellWrapLabel::shownLines() const {
    const int cells = breaksByCells() ? contentsRect().width() * kTwipsPerPixel / kCellTwips : 0;
    const QFontMetrics metrics = fontMetrics();
    const int width = contentsRect().width();
    return breakLines(text(), cells, [&](const QString& line) { return metrics.horizontalAdvance(line) <= width; });
}

QRect CellWrapLabel::inkRect() const {
    // Laying the text out costs what drawing it does, so the rectangle is
    // kept for as long as text, font and size hold.
    if (ink_ && ink_->text == text() && ink_->contents == contentsRect() && ink_->font == font()) return ink_->rect;
    const int flags = static_cast<int>(alignment()) | (wordWrap() || hasRunOfBlanks(text()) ? Qt::TextWordWrap : 0);
    const QString shown = hasRunOfBlanks(text()) ? shownLines().join(QLatin1Char('\n')) : text();
    // Glyphs of a bold face may reach a pixel past their advance.
    const QRect rect = fontMetrics().boundingRect(contentsRect(), flags, shown).adjusted(-2, -2, 2, 2);
    ink_ = Ink{text(), contentsRect(), font(), rect};
    return rect;
}

bool CellWrapLabel::drawsTextAlone() const {
    return frameShape() == QFrame::NoFrame && margin() == 0 && !autoFillBackground() && pixmap().isNull() &&
           textFormat() == Qt::PlainText;
}

// A single word wider than the label still wraps rather than being cut off.
void CellWrapLabel::paintEvent(QPaintEvent* event) {
    // A paint that meets none of the caption's text has nothing to draw: a
    // readout box overlaps its caption's lower edge, and each repaint of the
    // box would otherwise lay out and draw the whole caption again.
    if (drawsTextAlone() && !event->region().intersects(inkRect())) return;
    if (!hasRunOfBlanks(text())) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const int flags = static_cast<int>(alignment()) | Qt::TextWordWrap;
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), shownLines().join(QLatin1Char('\n')),
                          foregroundRole());
}

}  // namespace panel
