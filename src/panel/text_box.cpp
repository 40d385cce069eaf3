#include "panel/text_box.h"

#include <QLineEdit>

namespace panel {

void showText(QLineEdit* box, const QString& text) {
    box->setText(text);
    box->home(false);
}

void refreshText(QLineEdit* box, const QString& text) {
    // Writing also forgets what the user typed into the box (its undo steps
    // and modified flag): a box with any of that is written as before.
    const bool asWritten =
        box->text() == text && !box->isModified() && !box->isUndoAvailable() && !box->isRedoAvailable();
    if (!asWritten) {
        showText(box, text);
        return;
    }
    // Writing would also have put the cursor back at the start and dropped a
    // selection; a click into the box may have moved either.
    if (box->cursorPosition() != 0 || box->hasSelectedText()) box->home(false);
}

}  // namespace panel
