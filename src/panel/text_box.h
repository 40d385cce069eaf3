#pragma once

class QLineEdit;
class QString;

namespace panel {

// Writes `text` into a single-line box so that its start shows. A box keeps
// the cursor where the text was last written, and a text wider than the box
// scrolls to the cursor: at the end, a long number would show without its
// sign and leading digits.
void showText(QLineEdit* box, const QString& text);

}  // namespace panel
