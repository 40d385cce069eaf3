#pragma once

#include <cstdint>
#include <string>

#include "record/cycle.h"
#include "record/statistics.h"

namespace remote {

enum class Quantity { Current, Voltage };

// "(@1,6)"; "(@)" for none.
std::string channelListText(uint8_t circuits);

// The values of `circuits` (all chosen in `cycle`) in circuit order, comma
// separated, as the CSV writes them: an empty field where a value is missing.
std::string valuesText(const record::Cycle& cycle, uint8_t circuits, Quantity quantity);

// The CSV row of the cycle's chosen circuits: time_utc,elapsed_s,I1_A,V1_V,...
std::string cycleRowText(const record::Cycle& cycle, double elapsedSeconds);

// n,n_missed,I_min,I_mean,I_max,I_sigma,V_min,V_mean,V_max,V_sigma,charge_Ah,energy_Wh
// n counts the current's values; n_missed is the larger of the current's and
// the voltage's missing counts (each input's reply fails on its own).
std::string statisticsText(const record::CircuitStatistics& statistics);

// A string reply: in double quotes, a quote inside doubled.
std::string quoted(const std::string& text);

}  // namespace remote
