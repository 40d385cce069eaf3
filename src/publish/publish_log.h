#pragma once

#include <QLoggingCategory>

// The publishers' lines: warnings (a broker or database that cannot be
// reached, a refused login, dropped readings) are on by default; debug lines
// with QT_LOGGING_RULES="currentsense.publish.debug=true".
Q_DECLARE_LOGGING_CATEGORY(publishLog)

#include <cstdint>
#include <string>

namespace publish {
// "1 cycle", "2 cycles": the counts the warnings give.
std::string cyclesText(uint64_t count);
}  // namespace publish
