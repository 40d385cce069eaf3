/*
 * Defines the headless logging category; its debug messages stay hidden by default.
 */
#include "headless/headless_log.h"

Q_LOGGING_CATEGORY(headlessLog, "currentsense.headless", QtWarningMsg)
