/*
 * Defines the acquisition logging category, which shows warnings and above by default.
 */
#include "acquire/acquire_log.h"

Q_LOGGING_CATEGORY(acquireLog, "currentsense.acquire", QtWarningMsg)
