#pragma once

#include <QColor>
#include <QString>

namespace trends {

// The colour of circuit 1..6's traces, legend entry and table row. Red and
// yellow are left to the limit bands.
QColor circuitColour(int circuit);

// "1 QZA4470KVT4": circuit number and device, as legend and table name it.
QString circuitName(int circuit);

}  // namespace trends
