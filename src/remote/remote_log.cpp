/*
 * Defines the remote code's logging category, showing warnings and above by default.
 */
#include "remote/remote_log.h"

Q_LOGGING_CATEGORY(remoteLog, "currentsense.remote", QtWarningMsg)
