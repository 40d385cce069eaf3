#pragma once

class QLineEdit;
class QString;

namespace panel {

// Writes `text` into a single-line box so that its start shows. A box keeps
// the cursor where the text was last written, and a text wider than the box
// scrolls to the cursor: at the end, a long number would show without its
// sign and leading digits.
void showText(QLineEdit* box, const QString& text);

// showText for a box refreshed on every tick: a box that already shows
// `text` from its start is left alone. Writing the same text again would
// shape it afresh and repaint the box, which is most of what a readout
// costs while the readings hold still.
void refreshText(QLineEdit* box, const QString& text);

}  // namespace panel
