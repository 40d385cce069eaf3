/*
 * Holds one table row per circuit (captions, readout patterns and colour limits) and turns the
 * input voltages stored in PanelState into load currents and voltages. loadCurrent and loadVoltage
 * look up the circuit's input field through member-pointer tables, apply the factor and offset
 * from the core tables in double, and round once with toSingle. The readout functions pass that
 * float to numberText and chooseColour. The step functions map the same input fields back to
 * scan-step bits by searching kStepInput, so both tables must name the same PanelState fields.
 * Every public function takes a 1-based circuit number and returns a neutral value outside
 * 1..kCircuitCount.
 */
#include "measure/circuits.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "measure/reading_code.h"

namespace measure {

namespace {

// Absent red bounds use ±kInf: no float, infinities included, is below -kInf or above kInf, so
// that side never turns red.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr Band kNoBand = {0.0f, 0.0f};  // low >= high: never matches

constexpr Pattern k2 = Pattern::TwoDecimals;
constexpr Pattern k3 = Pattern::ThreeDecimals;

}  // namespace

// The circuit table. Captions keep their runs of
// spaces; limits are the nearest Singles of the decimal limits.
// clang-format off
const Circuit kCircuits[kCircuitCount] = {
    {"QZA4470KVT4", "VOUT1 QZA4470KVT4",
     "HIGH VOLTAGE, HIGH SIDE CURRENT SENSE AMPLIFIER",
     "QZA4470K LOAD CURRENT", "VOUT1 LOAD VOLTAGE", k2, k2,
     {-kInf, 5.0f, {{4.5f, 5.0f}, kNoBand}},
     {4.0f, 60.0f, {{4.0f, 4.5f}, {55.0f, 60.0f}}}},
    {"QZA4480WNP6", "VOUT2 QZA4480WNP6",
     "VERY PRECISE, HIGH VOLTAGE, HIGH SIDE CURRENT SENSE AMPLIFIER",
     "QZA4480 LOAD CURRENT", "VOUT2 LOAD VOLTAGE", k3, k2,
     {-kInf, 10.0f, {{9.0f, 10.0f}, kNoBand}},
     {4.0f, 60.0f, {{4.0f, 4.5f}, {55.0f, 60.0f}}}},
    {"QZB558WNP6", "VOUT3 QZB558WNP6",
     "PRECISION,               GAIN SELECTABLE   HIGH SIDE CURRENT SENSE AMPLIFIER",
     "QZB558 LOAD CURRENT", "VOUT3 LOAD VOLTAGE", k2, k2,
     {-kInf, 5.0f, {{4.5f, 5.0f}, kNoBand}},
     {6.4f, 48.0f, {{6.4f, 7.04f}, {43.2f, 48.0f}}}},
    {"QZB592XRWNP6", "VOUT4 QZB592XRWNP6",
     "PRECISION, HIGH SIDE CURRENT SENSE AMPLIFIER",
     "QZB592XR LOAD CURRENT", "VOUT4 LOAD VOLTAGE", k3, k2,
     {-1.0f, 2.0f, {{-1.0f, -0.9f}, {1.8f, 2.0f}}},
     {2.5f, 60.0f, {{2.5f, 2.75f}, {54.0f, 60.0f}}}},
    {"QZD3320VT4", "VOUT5 QZD3320VT4",
     "SINGLE MICROPOWER ZERO DRIFT OPERATIONAL AMPLIFIER",
     "QZD3320 LOAD CURRENT", "VOUT5 LOAD VOLTAGE", k3, k2,
     {-10.0f, kInf, {{-10.0f, -9.0f}, kNoBand}},
     {-72.0f, 0.0f, {{-0.9f, 0.0f}, {-72.0f, -64.8f}}}},
    {"QZE5590-1KJR", "VOUT6 QZE5590-1KJR",
     "8-/16 CHANNEL 16BIT KELVORANTE     DELTA SIGMA ADC",
     "ADC DIRECT MEASURE     LOAD CURRENT", "VOUT6 LOAD VOLTAGE", k3, k3,
     {-5.0f, 5.0f, {{-5.0f, -4.5f}, {4.5f, 5.0f}}},
     {0.0f, 5.0f, {{0.0f, 0.5f}, {4.5f, 5.0f}}}},
};
// clang-format on

namespace {

// Circuit numbers are 1-based; each public function below checks this before indexing the tables
// with number - 1.
bool validNumber(int number) { return number >= 1 && number <= kCircuitCount; }

// Round a double once to the nearest Single, as IEEE does: magnitudes from
// FLT_MAX + half an ulp (2^103) upward become infinity. Written out because a
// cast of an out-of-range double to float is undefined in C++.
float toSingle(double x) {
    constexpr double kOverflow = static_cast<double>(FLT_MAX) + 0x1p103;
    // FLT_MAX has an odd significand, so the exact halfway point rounds to even, which is up to
    // infinity; hence >= rather than >.
    if (x >= kOverflow) return std::numeric_limits<float>::infinity();
    if (x <= -kOverflow) return -std::numeric_limits<float>::infinity();
    // Between FLT_MAX and the halfway point the nearest Single is FLT_MAX; returning it directly
    // avoids the out-of-range cast.
    if (x > FLT_MAX) return FLT_MAX;
    if (x < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(x);  // NaN stays NaN
}

// Input voltage of the current and of the voltage of each circuit.
constexpr core::DoubleField kCurrentInput[kCircuitCount] = {
    &core::PanelState::VoltageReadCH00,     &core::PanelState::VoltageReadCH02,
    &core::PanelState::VoltageReadCH04,     &core::PanelState::VoltageReadCH06CH07,
    &core::PanelState::VoltageReadCH10CH11, &core::PanelState::VoltageReadCH14CH15};
// clang-format off
constexpr core::DoubleField kVoltageInput[kCircuitCount] = {
    &core::PanelState::VoltageReadCH01,     &core::PanelState::VoltageReadCH03,
    &core::PanelState::VoltageReadCH05,     &core::PanelState::VoltageReadCH08,
    &core::PanelState::VoltageReadCH12CH13, &core::PanelState::VoltageReadCH09};
// clang-format on

}  // namespace

// Order for circuit 3 with CH04 = 0.5, Gain = 50, factor 2 and offset 0.01: 0.5 / 50 = 0.01, times
// 2 = 0.02, plus 0.01 = 0.03, then one rounding to a Single.
float loadCurrent(int number, const core::PanelState& s) {
    if (!validNumber(number)) return 0.0f;
    const int i = number - 1;
    double x = s.*kCurrentInput[i];
    // A Gain of 0 makes x infinite, or NaN when CH04 is also 0; toSingle passes both through, and
    // numberText shows them as OVER or ----.
    if (number == 3) x = x / static_cast<double>(s.Gain);  // CH04 / Gain x I3 + I3_VOS
    x = x * static_cast<double>(s.*core::kCurrentFactor[i]);
    x = x + static_cast<double>(s.*core::kCurrentOffset[i]);
    return toSingle(x);
}

float loadVoltage(int number, const core::PanelState& s) {
    if (!validNumber(number)) return 0.0f;
    const int i = number - 1;
    // The factor multiplies only the input; for circuit 5, VoltageReadCH13 is added after it and
    // so stays unscaled, and the offset comes last.
    double x = s.*kVoltageInput[i] * static_cast<double>(s.*core::kVoltageFactor[i]);
    if (number == 5) x = x + s.VoltageReadCH13;  // CH12CH13 x V5 + CH13 + V5_VOS
    x = x + static_cast<double>(s.*core::kVoltageOffset[i]);
    return toSingle(x);
}

namespace {

// Searches kStepInput for the same member pointer and returns the bit of its index:
// VoltageReadCH00 is at index 1, so circuit 1's current gives 0x0002. A field that no step fills
// gives 0.
uint16_t stepOf(core::DoubleField input) {
    for (int step = 0; step < core::kInputCount; ++step) {
        if (kStepInput[step] == input) return static_cast<uint16_t>(1U << step);
    }
    return 0;
}

}  // namespace

uint16_t currentInputSteps(int number) {
    if (!validNumber(number)) return 0;
    return stepOf(kCurrentInput[number - 1]);
}

// For circuit 5, CH12CH13 at step 10 and CH13 at step 11 combine to 0x0400 | 0x0800 = 0x0C00.
uint16_t voltageInputSteps(int number) {
    if (!validNumber(number)) return 0;
    const uint16_t steps = stepOf(kVoltageInput[number - 1]);
    // Circuit 5 adds VoltageReadCH13 unscaled.
    return number == 5 ? static_cast<uint16_t>(steps | stepOf(&core::PanelState::VoltageReadCH13)) : steps;
}

Readout currentReadout(int number, const core::PanelState& s) {
    if (!validNumber(number)) return {std::string(), kGreen};
    const Circuit& c = kCircuits[number - 1];
    // One evaluation feeds both the text and the colour, so they describe the same Single.
    const float value = loadCurrent(number, s);
    return {numberText(value, c.currentPattern, Unit::Amperes), chooseColour(value, c.currentLimits)};
}

Readout voltageReadout(int number, const core::PanelState& s) {
    if (!validNumber(number)) return {std::string(), kGreen};
    const Circuit& c = kCircuits[number - 1];
    const float value = loadVoltage(number, s);
    return {numberText(value, c.voltagePattern, Unit::Volts), chooseColour(value, c.voltageLimits)};
}

// The text does not depend on PanelState: circuit 1 (TwoDecimals) gives " 0.00  A" and circuit 6
// (ThreeDecimals) gives " 0.000  A".
std::string zeroCurrentText(int number) {
    if (!validNumber(number)) return std::string();
    return numberText(0.0f, kCircuits[number - 1].currentPattern, Unit::Amperes);
}

std::string zeroVoltageText(int number) {
    if (!validNumber(number)) return std::string();
    return numberText(0.0f, kCircuits[number - 1].voltagePattern, Unit::Volts);
}

}  // namespace measure
