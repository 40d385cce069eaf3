/*
 * Defines the publishers' logging category, showing warnings and above by default.
 */
#include "publish/publish_log.h"

Q_LOGGING_CATEGORY(publishLog, "currentsense.publish", QtWarningMsg)
