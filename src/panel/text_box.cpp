#include "panel/text_box.h"

#include <QLineEdit>

namespace panel {

void showText(QLineEdit* box, const QString& text) {
    box->setText(text);
    box->home(false);
}

}  // namespace panel
