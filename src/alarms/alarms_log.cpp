/*
 * Defines the alarms logging category, with warnings and above shown by default.
 */
#include "alarms/alarms_log.h"

Q_LOGGING_CATEGORY(alarmsLog, "currentsense.alarms", QtWarningMsg)
