#pragma once

#include <QLoggingCategory>

// Debug lines of the link (opens, closes, identifications, workers, failed
// replies): off unless QT_LOGGING_RULES="currentsense.link=true".
Q_DECLARE_LOGGING_CATEGORY(linkLog)
