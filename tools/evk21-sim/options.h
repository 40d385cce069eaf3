#pragma once

#include <optional>
#include <string>
#include <vector>

#include "link/sim/simulated_board.h"

namespace evk21sim {

struct Options {
    enum class Action { Run, Help, Error };
    Action action = Action::Run;
    std::string error;  // Error only: one line

    boardlink::sim::Faults faults;
    std::optional<double> jumperGain;
    std::optional<int> noiseCodes;
    std::vector<boardlink::sim::ProfileStep> profile;
    std::optional<double> frozenSeconds;  // the loads stay as they are at this time
    std::string logPath;                  // empty: no log; "-": standard error
};

// Arguments after the program name.
Options parseOptions(const std::vector<std::string>& args);

std::string usageText(const std::string& programName);

}  // namespace evk21sim
