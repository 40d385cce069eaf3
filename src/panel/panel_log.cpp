/*
 * Defines panelLog; only warnings and worse print unless rules enable more.
 */
#include "panel/panel_log.h"

Q_LOGGING_CATEGORY(panelLog, "currentsense.panel", QtWarningMsg)
