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
    std::string error;  // Error only: one line, without the program name
};

// Arguments after the program name. Qt's own options (-platform, -display,
// -style, ...) are passed over and left in place for Qt to take.
CommandLine parseCommandLine(const std::vector<std::string>& args);

std::string usageText(const std::string& programName);

}  // namespace core
