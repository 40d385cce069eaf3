#pragma once

#include <QLoggingCategory>

// Debug lines of the window's run control and shutdown: off unless
// QT_LOGGING_RULES="currentsense.panel=true".
Q_DECLARE_LOGGING_CATEGORY(panelLog)
