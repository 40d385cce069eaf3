/*
 * Turns the command line's alarm options into rules and capture settings. Both cycle counts are
 * checked before the rules file is loaded, so a bad count fails without the file being read.
 */
#include "alarms/alarm_options.h"

#include <charconv>

#include "alarms/rules_file.h"
#include "core/command_line.h"

namespace alarms {
namespace {

bool readCount(const std::string& text, const char* option, std::size_t& count, std::string& error) {
    // An empty text leaves the default count in place.
    if (text.empty()) return true;
    std::size_t value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // Fails on a non-digit start, a trailing remainder such as "12x", a value too large for
    // size_t, or a value above the cap.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value > kMaxCaptureCycles) {
        error = std::string(option) + " '" + text + "' is not a whole number of cycles 0 to " +
                std::to_string(kMaxCaptureCycles);
        return false;
    }
    count = value;
    return true;
}

}  // namespace

std::optional<AlarmOptions> readAlarmOptions(const core::CommandLine& options, std::string& error) {
    // Without --alarms there is nothing to read, and `error` stays untouched.
    if (options.alarmsPath.empty()) return std::nullopt;
    AlarmOptions result;
    if (!readCount(options.preCycles, "--pre", result.settings.preCycles, error) ||
        !readCount(options.postCycles, "--post", result.settings.postCycles, error)) {
        return std::nullopt;
    }
    RulesLoad load = loadRules(options.alarmsPath);
    if (!load.rules) {
        error = load.error;
        return std::nullopt;
    }
    result.rules = std::move(*load.rules);
    result.settings.stopOnAnyFire = options.failOnAlarm;
    result.settings.info.link = core::linkText(options);
    return result;
}

}  // namespace alarms
