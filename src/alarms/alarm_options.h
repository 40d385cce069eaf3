#pragma once

#include <optional>
#include <string>
#include <vector>

#include "alarms/monitor.h"
#include "alarms/rule.h"

namespace core {
struct CommandLine;
}

namespace alarms {

// What --alarms, --pre, --post and --fail-on-alarm ask for.
struct AlarmOptions {
    std::vector<Rule> rules;
    MonitorSettings settings;
};

// Reads the rules file and the capture's cycle counts (whole numbers 0 to
// 100000). Nothing when --alarms is not given; otherwise the options, or
// nothing with `error` set to one line (the file's own error names the file
// and the field).
std::optional<AlarmOptions> readAlarmOptions(const core::CommandLine& options, std::string& error);

constexpr std::size_t kMaxCaptureCycles = 100000;

}  // namespace alarms
