#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QStringList>
#include <optional>

namespace panel {

// A label that breaks a caption with runs of blanks where the panel's
// original labels broke it. Those runs were typed to push the following
// words onto the next line, counted in characters of the original face; in
// a proportional substitute whose blanks are narrower (and hang at line
// ends) the words run on instead. So a caption with a run of blanks breaks
// before a word when the line would overflow either the label's width in
// character cells of kCellTwips, or its width in the label's own font; the
// blanks at a break are dropped. A label one line high counts no cells: its
// runs only space words out (the "=" columns of the calibration captions).
// Captions without a run of blanks wrap as in any label. text() stays the
// caption as set.
class CellWrapLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The cell for which the runs were counted: the formula captions break
    // into their three lines with 60 to 63 cells in 5160 twips, Label6 only
    // with 19 in 1695 twips; 86 twips a cell gives 60 and 19.
    static constexpr int kCellTwips = 86;

    // The lines a caption with a run of blanks is shown in.
    QStringList shownLines() const;

    // The breaking rule: `cells` characters at most per line (0: no limit),
    // and a line is kept only while `fitsWidth` accepts it.
    template <class FitsWidth>
    static QStringList breakLines(const QString& caption, int cells, FitsWidth fitsWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

    // Where the caption's text may put ink: outside it a label that draws its
    // text alone (no frame, background or picture) leaves every pixel as it is.
    QRect inkRect() const;

private:
    bool breaksByCells() const;
    bool drawsTextAlone() const;

    struct Ink {
        QString text;
        QRect contents;
        QFont font;
        QRect rect;
    };
    mutable std::optional<Ink> ink_;
};

template <class FitsWidth>
QStringList CellWrapLabel::breakLines(const QString& caption, int cells, FitsWidth fitsWidth) {
    QStringList result;
    QString line;
    const int n = static_cast<int>(caption.size());
    int i = 0;
    while (i < n) {
        int wordStart = i;
        while (wordStart < n && caption[wordStart] == QLatin1Char(' ')) ++wordStart;
        if (wordStart == n) break;  // trailing blanks show nothing
        int wordEnd = wordStart;
        while (wordEnd < n && caption[wordEnd] != QLatin1Char(' ')) ++wordEnd;
        const QString candidate = line + caption.mid(i, wordEnd - i);
        const bool tooLong = cells > 0 && candidate.size() > cells;
        if (!line.isEmpty() && (tooLong || !fitsWidth(candidate))) {
            result.append(line);
            line = caption.mid(wordStart, wordEnd - wordStart);
        } else {
            line = candidate;
        }
        i = wordEnd;
    }
    if (!line.isEmpty()) result.append(line);
    return result;
}

}  // namespace panel
