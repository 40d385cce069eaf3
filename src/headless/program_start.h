#pragma once

// What the window program and the logger program do alike before either
// starts a thread: answering --help and --version, checking the files and
// options they are given, claiming the board, and choosing the driver.

#include <memory>
#include <optional>
#include <string>

#include "core/command_line.h"
#include "headless/problem_line.h"
#include "link/board_lock.h"
#include "link/device.h"
#include "station/exit_status.h"
#include "station/options.h"

namespace station {
class Station;
}

namespace headless {

// The status of a command line that cannot be used (a usage error).
constexpr int kUsageError = station::exitStatus(station::Failure::Usage, station::Program::Logger);

// --help and --version print and end, a command line that does not read ends
// with one line: their exit status. Nothing for a command line that runs.
std::optional<int> answerWithoutRunning(const core::CommandLine& options, const std::string& programName,
                                        core::UsageOf usage = core::UsageOf::WindowProgram);

// What the checks at start found and took.
struct Startup {
    station::Options options;
    // Held until the program ends, so that no second program drives the board.
    boardlink::BoardLock boardLock;
};

// Loads the calibration file, answers --list, reads the publishing options,
// claims the board, reads the alarm rules and then the rest of the options,
// in that order: the one reading of the command line both programs run
// from. The exit status when the program ends here (one line printed, or
// the --list lines), nothing when it goes on with `startup` filled in.
std::optional<int> takeStartup(const core::CommandLine& options, Startup& startup);

// The driver of the link the command line chose.
std::shared_ptr<boardlink::Driver> makeDriver(const core::CommandLine& options);

// Opens the station's outward watchers (publishers, remote control, live page),
// printing the line of a failure or a warning. False when the program ends.
bool openStation(station::Station& station);

}  // namespace headless
