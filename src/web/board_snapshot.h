#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "measure/circuits.h"
#include "record/circuit_figures.h"
#include "record/cycle.h"

namespace web {

// One alarm rule as the page and the metrics show it: active between its
// firing and its clearing.
struct AlarmState {
    std::string name;
    int circuit = 0;
    bool active = false;
};

// An alarm that fired or cleared, as the program hands it over.
struct AlarmChange {
    std::string name;
    int circuit = 0;
    std::string quantity;
    bool fired = false;
    int64_t utcMs = 0;
    double value = 0;
};

// Everything one board's page and metrics show, as plain values taken from
// the run and its session at the moment of asking.
struct BoardSnapshot {
    std::string board;    // the board's name (its serial number, port or "sim")
    std::string boardId;  // what the board said when it identified itself
    std::string link;     // "usb", "serial /dev/ttyUSB0", "simulated"
    std::string version;  // of this program
    std::string state;    // "choosing", "acquiring", "paused"
    uint64_t cycles = 0;  // completed since the program started
    uint64_t rows = 0;    // written to the recording(s) of this program
    // The last complete cycle of the run; none before the first, none after RESET.
    std::optional<record::Cycle> cycle;
    // Per circuit (index n-1), the run's figures where it has been chosen.
    std::array<std::optional<record::CircuitStatistics>, measure::kCircuitCount> statistics{};
    std::vector<AlarmState> alarms;
};

}  // namespace web
