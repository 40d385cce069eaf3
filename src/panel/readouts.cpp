// The readout procedure of a circuit: both boxes' texts, then both colours.

#include <QLineEdit>

#include "measure/circuits.h"
#include "panel/FormMain.h"
#include "panel/text_box.h"

namespace panel {
namespace {

void setTextColour(QLineEdit* box, uint32_t bgr) {
    const QColor colour(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                        static_cast<int>((bgr >> 16) & 0xFF));
    QPalette pal = box->palette();
    // Kept in every state, so a frozen (disabled) readout still shows its colour.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Text, colour);
    }
    box->setPalette(pal);
}

}  // namespace

void FormMain::UpdateVOUT(int n) {
    const measure::Readout current = measure::currentReadout(n, state());
    const measure::Readout voltage = measure::voltageReadout(n, state());
    const CircuitControls& c = circuit(n);
    showText(c.current, QString::fromStdString(current.text));
    showText(c.voltage, QString::fromStdString(voltage.text));
    setTextColour(c.current, current.colour);
    setTextColour(c.voltage, voltage.colour);
}

}  // namespace panel
