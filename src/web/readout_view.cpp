/*
 * Turns a load's current or voltage into the text, CSS colour and band name of its readout, from
 * the circuit's number pattern and the colour stored with the reading.
 */
#include "web/readout_view.h"

#include <cstdio>

#include "measure/circuits.h"
#include "measure/limits.h"
#include "measure/number_text.h"

namespace web {
namespace {

// The readouts' colours are 0x00BBGGRR.
std::string cssColour(uint32_t bgr) {
    char text[8];
    // The value is printed red first: 00FF00 in BGR gives #00ff00, and 0000FF gives #ff0000.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", bgr & 0xFFU, (bgr >> 8) & 0xFFU, (bgr >> 16) & 0xFFU);
    return text;
}

const measure::Circuit& circuitOf(int circuit) { return measure::kCircuits[circuit - 1]; }

}  // namespace

const char* bandName(uint32_t colour) {
    // Any colour other than the green and yellow constants is named red.
    switch (colour) {
        case measure::kGreen:
            return "green";
        case measure::kYellow:
            return "yellow";
        default:
            return "red";
    }
}

ReadoutView currentView(int circuit, const record::Load& load) {
    return {measure::numberText(load.current, circuitOf(circuit).currentPattern, measure::Unit::Amperes),
            cssColour(load.currentColour), bandName(load.currentColour)};
}

ReadoutView voltageView(int circuit, const record::Load& load) {
    return {measure::numberText(load.voltage, circuitOf(circuit).voltagePattern, measure::Unit::Volts),
            cssColour(load.voltageColour), bandName(load.voltageColour)};
}

}  // namespace web
