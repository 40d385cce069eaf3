#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/command_line.h"

namespace headless {

// What the logger is asked to do, read from the command line.
struct Settings {
    uint8_t circuits = 0;    // bit n-1: circuit n, as in record::Cycle::chosen; 0: wait for a remote client
    std::string recordPath;  // empty: no recording from the start (remote control)
    bool overwrite = false;
    std::optional<std::chrono::seconds> duration;  // none: until a stop signal
    std::optional<float> gain;                     // circuit 3's; none: the calibration's
    std::string linkText;                          // the recording header's "link:" line
};

// The settings of a command line that asked for --headless, or nothing with
// `error` set to one line for the user (a value that does not read, or
// circuit 3 without the gain its jumpers are set to).
std::optional<Settings> readSettings(const core::CommandLine& options, std::string& error);

}  // namespace headless
