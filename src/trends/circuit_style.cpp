/*
 * Maps circuit numbers 1..kCircuitCount to a fixed colour and to a name built from the circuit
 * table. Numbers outside that range get grey or an empty name.
 */
#include "trends/circuit_style.h"

#include "measure/circuits.h"

namespace trends {

QColor circuitColour(int circuit) {
    static const QColor kColours[measure::kCircuitCount] = {
        QColor(0x1f, 0x77, 0xb4),  // blue
        QColor(0x2c, 0xa0, 0x2c),  // green
        QColor(0x94, 0x67, 0xbd),  // purple
        QColor(0x8c, 0x56, 0x4b),  // brown
        QColor(0x17, 0xbe, 0xcf),  // teal
        QColor(0xe3, 0x77, 0xc2),  // pink
    };
    if (circuit < 1 || circuit > measure::kCircuitCount) return QColor(Qt::gray);
    return kColours[circuit - 1];
}

QString circuitName(int circuit) {
    if (circuit < 1 || circuit > measure::kCircuitCount) return QString();
    // For example, circuit 2 gives "2 " followed by the device text of kCircuits[1].
    return QStringLiteral("%1 %2").arg(circuit).arg(QLatin1String(measure::kCircuits[circuit - 1].device));
}

}  // namespace trends
