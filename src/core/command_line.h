#pragma once

#include <string>
#include <vector>

namespace core {

// How the program reaches the board, chosen once at start.
enum class Backend { Usb, Serial, Simulated };

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    Backend backend = Backend::Usb;
    std::string port;   // Serial only
    std::string board;  // Usb only: the controller's FTDI serial number (--board); "" the first one
    bool list = false;  // --list: print the attached controllers and end
    std::string error;  // Error only: one line, without the program name

    // Window and headless logger. Empty: not given.
    std::string recordPath;       // "-" is standard output
    std::string calibrationPath;  // loaded at start, after the defaults
    bool trends = false;          // window only: open the Trends window at start
    std::string alarmsPath;       // a rules file, checked at start
    std::string preCycles;        // with --alarms: cycles kept before an event for a capture
    std::string postCycles;       // and after it
    std::string remote;           // [HOST:]PORT of the remote control, as typed
    std::string remoteDir;        // the folder remote file names are relative to
    std::string remoteIdle;       // how long a silent remote client is kept
    std::string http;             // [HOST:]PORT of the live page and /metrics, as typed
    std::string rotate;           // "1h", "1d", "100MB"
    std::string minFree;          // "200MB"

    // Publishing, window and logger; kept as typed (publish::readSettings
    // reads them). Empty: not given.
    std::string mqttUrl;
    std::string mqttCa;
    std::string mqttUser;
    std::string mqttTopic;
    std::string mqttQueue;
    std::string influxUrl;

    // Headless logger only. The values are kept as typed: reading them
    // belongs to the options record (station::readOptions), which knows their
    // forms.
    bool headless = false;
    std::string circuits;
    std::string duration;
    std::string gain;
    bool overwrite = false;
    bool failOnAlarm = false;

    // Recordings read back. --report (logger): their statistics, from and
    // to a time as typed, as text or JSON. --open (window): shown in a
    // window of their own, with --compare's recording over them as a
    // reference.
    std::vector<std::string> reportFiles;
    std::string from;
    std::string to;
    bool json = false;
    std::vector<std::string> openFiles;
    std::vector<std::string> compareFiles;
};

// Arguments after the program name. Qt's own options (-platform, -display,
// -style, ...) are passed over and left in place for Qt to take. Checks that
// each option of our own comes once and that they fit together (a logger
// option needs --headless, --headless needs --circuits and --record unless
// --remote is given).
CommandLine parseCommandLine(const std::vector<std::string>& args);

// Whose --help: the window program's (which also logs with --headless) or
// the logger program's, whose runs are all headless.
enum class UsageOf { WindowProgram, LoggerProgram };
std::string usageText(const std::string& programName, UsageOf program = UsageOf::WindowProgram);

// How a recording's header names the link: "usb", "serial /dev/ttyUSB0",
// "simulated".
std::string linkText(const CommandLine& options);

}  // namespace core
