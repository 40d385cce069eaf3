#include "panel/cell_wrap_label.h"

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

// A single word wider than the label still wraps rather than being cut off.
void CellWrapLabel::paintEvent(QPaintEvent* event) {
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
