#include "publish/publish_log.h"

Q_LOGGING_CATEGORY(publishLog, "currentsense.publish", QtWarningMsg)

namespace publish {
std::string cyclesText(uint64_t count) { return std::to_string(count) + (count == 1 ? " cycle" : " cycles"); }
}  // namespace publish
