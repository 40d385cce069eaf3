#pragma once

#include <QLabel>
#include <QStringList>

namespace panel {

// A label for the calibration formulas. Their captions put the circuit's
// name, the formula and the word CURRENT or VOLTAGE on three lines by runs of
// blanks counted in characters; a proportional font with blanks that hang at
// line ends wraps them elsewhere. This label breaks the caption where a line
// of kLineCells equal character cells would, drops the blanks at the breaks
// and draws the lines in its own font. text() stays the caption as set.
class FormulaLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The line width, in characters, for which the runs of blanks were
    // counted: every formula caption breaks into its three lines at any
    // width from 60 to 63 cells.
    static constexpr int kLineCells = 62;

    // The lines `caption` is shown in.
    static QStringList lines(const QString& caption, int cells = kLineCells);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace panel
