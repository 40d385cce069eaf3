// The readout procedure of a circuit: both boxes' texts, then both colours.

#include <QLineEdit>

#include "measure/circuits.h"
#include "panel/FormMain.h"
#include "panel/text_box.h"

namespace panel {
namespace {

constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

void setTextColour(QLineEdit* box, uint32_t bgr) {
    const QColor colour(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                        static_cast<int>((bgr >> 16) & 0xFF));
    QPalette pal = box->palette();
    // A colour that holds leaves the box alone: a palette set, even an equal
    // one, is resolved against the inherited one every time.
    bool same = true;
    for (auto group : kGroups) same = same && pal.color(group, QPalette::Text) == colour;
    if (same) return;
    // Kept in every state, so a frozen (disabled) readout still shows its colour.
    for (auto group : kGroups) pal.setColor(group, QPalette::Text, colour);
    box->setPalette(pal);
}

}  // namespace

void FormMain::UpdateVOUT(int n) {
    const measure::Readout current = measure::currentReadout(n, state());
    const measure::Readout voltage = measure::voltageReadout(n, state());
    const CircuitControls& c = circuit(n);
    refreshText(c.current, QString::fromStdString(current.text));
    refreshText(c.voltage, QString::fromStdString(voltage.text));
    setTextColour(c.current, current.colour);
    setTextColour(c.voltage, voltage.colour);
}

}  // namespace panel
