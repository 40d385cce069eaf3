#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "alarms/alarm_options.h"
#include "core/command_line.h"
#include "publish/publish_settings.h"
#include "record/calibration.h"
#include "record/history.h"
#include "record/rotation.h"

namespace station {

// Only statistics and the recording matter to the logger: a history of a few
// cycles (alarms arm it deeper, for the cycles a capture takes before its
// event).
constexpr std::size_t kLoggerHistoryDepth = 4;

// What one program's run is asked to do, the window's and the logger's
// alike: read from the command line by readOptions(), and completed by the
// checks at start with what they loaded from files (calibration, alarms) and
// the publishers' settings.
struct Options {
    uint8_t circuits = 0;    // bit n-1: circuit n, as in record::Cycle::chosen; 0: none started here
    std::string recordPath;  // empty: no recording from the start
    bool overwrite = false;
    std::optional<std::chrono::seconds> duration;  // none: until a stop signal
    std::optional<float> gain;                     // circuit 3's; none: the calibration's
    std::string linkText;                          // the recording header's "link:" line
    record::Rotation rotation;
    uint64_t minFreeBytes = 0;  // 0: no disk guard
    // The window keeps what its Trends window draws; the logger a few cycles
    // (kLoggerHistoryDepth), so that its memory stays flat over weeks.
    std::size_t historyDepth = record::History::kDefaultCapacity;

    // --remote (empty: no server), --remote-dir (empty: the working folder)
    // and --remote-idle.
    std::string remoteAddress;
    std::string remoteFolder;
    std::chrono::milliseconds remoteIdle{0};
    // --http (empty: no live page).
    std::string httpAddress;

    // Filled in by the checks at start.
    std::optional<record::Calibration> calibration;  // applied after the defaults
    publish::PublishSettings publishing;
    std::optional<alarms::AlarmOptions> alarms;
    std::string alarmsPath;
    bool failOnAlarm = false;  // a fired alarm ends the logger's run (status 6)
};

// The options of a command line that runs, or nothing with `error` set to one
// line for the user (a value that does not read, or circuit 3 without the
// gain its jumpers are set to).
std::optional<Options> readOptions(const core::CommandLine& options, std::string& error);

}  // namespace station
