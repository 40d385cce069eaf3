#pragma once

#include <cstdint>
#include <string>

#include "core/panel_state.h"
#include "measure/limits.h"
#include "measure/number_text.h"

namespace measure {

constexpr int kCircuitCount = core::kCircuitCount;

// Everything that belongs to one circuit, in one table (index 0 = circuit 1).
struct Circuit {
    const char* device;          // e.g. "QZA4470KVT4"
    const char* checkCaption;    // "VOUT1 QZA4470KVT4"
    const char* description;     // caption of the description label
    const char* currentCaption;  // caption of the load-current label
    const char* voltageCaption;  // caption of the load-voltage label
    Pattern currentPattern;
    Pattern voltagePattern;
    Limits currentLimits;
    Limits voltageLimits;
};

extern const Circuit kCircuits[kCircuitCount];

// The load current and voltage of circuit `number` (1..6) from the stored
// inputs, factors and offsets: evaluated left to right in double precision
// and rounded once to a Single (a result beyond the Single range becomes
// +/-infinity, as IEEE rounding gives; numberText shows it as OVER). Circuit
// 3 divides its input by Gain before the factor; circuit 5's voltage adds
// VoltageReadCH13 unscaled. A number outside 1..6 gives 0.
float loadCurrent(int number, const core::PanelState& s);
float loadVoltage(int number, const core::PanelState& s);

// The scan steps (bit k: step k) whose inputs the current or the voltage
// formula of circuit `number` reads; 0 for a number outside 1..6.
uint16_t currentInputSteps(int number);
uint16_t voltageInputSteps(int number);

// What a readout box shows: its text and its text colour.
struct Readout {
    std::string text;
    uint32_t colour;
};
// The text is numberText of the Single with the circuit's pattern; the colour
// is chooseColour of the same Single (not of the rounded text) against the
// circuit's limits. A number outside 1..6 gives an empty text in green.
Readout currentReadout(int number, const core::PanelState& s);
Readout voltageReadout(int number, const core::PanelState& s);

// The texts START writes: the value 0 in each box's pattern with its unit
// (empty for a number outside 1..6).
std::string zeroCurrentText(int number);
std::string zeroVoltageText(int number);

}  // namespace measure
