#pragma once

// What the window program and the logger program do alike before either
// starts a thread: answering --help and --version, checking the files and
// options they are given, claiming the board, and choosing the driver.

#include <memory>
#include <optional>
#include <string>

#include "alarms/alarm_options.h"
#include "core/command_line.h"
#include "headless/problem_line.h"
#include "link/board_lock.h"
#include "link/device.h"
#include "publish/publish_settings.h"
#include "record/calibration.h"

namespace alarms {
struct Event;
class Monitor;
}  // namespace alarms
namespace acquire {
class Acquisition;
}
namespace publish {
class Publishers;
}
namespace record {
class Session;
}
namespace remote {
class RemoteControl;
}
namespace web {
class LiveEndpoint;
}

namespace headless {

// The status of a command line that cannot be used (a usage error).
constexpr int kUsageError = 2;

// --help and --version print and end, a command line that does not read ends
// with one line: their exit status. Nothing for a command line that runs.
std::optional<int> answerWithoutRunning(const core::CommandLine& options, const std::string& programName,
                                        core::UsageOf usage = core::UsageOf::WindowProgram);

// What the checks at start found and took.
struct Startup {
    std::optional<record::Calibration> calibration;
    publish::PublishSettings publishing;
    std::optional<alarms::AlarmOptions> alarmOptions;
    // Held until the program ends, so that no second program drives the board.
    boardlink::BoardLock boardLock;
};

// Loads the calibration file, answers --list, reads the publishing options,
// claims the board and reads the alarm rules, in that order. The exit status
// when the program ends here (one line printed, or the --list lines), nothing
// when it goes on with `startup` filled in.
std::optional<int> takeStartup(const core::CommandLine& options, Startup& startup);

// The driver of the link the command line chose.
std::shared_ptr<boardlink::Driver> makeDriver(const core::CommandLine& options);

// The publishers the options ask for, watching `acquisition`; null with a
// line printed when one cannot work at all.
std::unique_ptr<publish::Publishers> startPublishers(const publish::PublishSettings& settings,
                                                     acquire::Acquisition& acquisition);

// The orderly end of the publishers (the queues delivered for a few seconds
// at most), then a line each on standard error: what became of the cycles and
// alarm events they were given.
void stopPublishers(publish::Publishers& publishers);

// An alarm that fired or cleared, to the publishers; the notes of its
// actions (a capture written, a command that failed) stay in the recording
// and the event lists.
void publishAlarm(publish::Publishers& publishers, const alarms::Event& event);

// The remote control next to the run and its session, when --remote asks for
// it; false (the line printed) when it cannot listen.
bool startRemote(const core::CommandLine& options, acquire::Acquisition& acquisition, record::Session& session,
                 std::unique_ptr<remote::RemoteControl>& control);

// The live page and /metrics next to the run and its session, when --http
// asks for them, showing the rules of `alarms` (may be null); false (the
// line printed) when the address is no address or cannot be taken.
bool startHttp(const core::CommandLine& options, const std::string& board, acquire::Acquisition& acquisition,
               const record::Session& session, const alarms::Monitor* alarms,
               std::unique_ptr<web::LiveEndpoint>& endpoint);

// An alarm that fired or cleared, to the live page and /metrics.
void showAlarm(web::LiveEndpoint& endpoint, const alarms::Event& event);

}  // namespace headless
