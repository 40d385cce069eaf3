#pragma once

#include <QLoggingCategory>

// The publishers' lines: warnings (a broker or database that cannot be
// reached, a refused login, refused lines) are on by default; debug lines
// with QT_LOGGING_RULES="currentsense.publish.debug=true".
Q_DECLARE_LOGGING_CATEGORY(publishLog)
