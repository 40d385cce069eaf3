/*
 * Defines the link's logging category, with only warnings and above on by default.
 */
#include "link/link_log.h"

Q_LOGGING_CATEGORY(linkLog, "currentsense.link", QtWarningMsg)
