#include "panel/formula_label.h"

#include <QPainter>
#include <QStyle>

namespace panel {

QStringList FormulaLabel::lines(const QString& caption, int cells) {
    QStringList result;
    QString line;
    int i = 0;
    const int n = static_cast<int>(caption.size());
    while (i < n) {
        int wordStart = i;
        while (wordStart < n && caption[wordStart] == QLatin1Char(' ')) ++wordStart;
        int wordEnd = wordStart;
        while (wordEnd < n && caption[wordEnd] != QLatin1Char(' ')) ++wordEnd;
        if (wordStart == n) break;  // trailing blanks show nothing
        const int blanks = wordStart - i;
        const int word = wordEnd - wordStart;
        if (!line.isEmpty() && line.size() + blanks + word > cells) {
            result.append(line);
            line = caption.mid(wordStart, word);
        } else {
            line += caption.mid(i, wordEnd - i);
        }
        i = wordEnd;
    }
    if (!line.isEmpty()) result.append(line);
    return result;
}

// A line still too wide for the font in use wraps again rather than being
// cut off.
void FormulaLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int flags = static_cast<int>(alignment()) | Qt::TextWordWrap;
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), lines(text()).join(QLatin1Char('\n')),
                          foregroundRole());
}

}  // namespace panel
