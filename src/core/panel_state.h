#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace core {

// The six current-sense circuits of the board, numbered 1..6.
constexpr int kCircuitCount = 6;
// The thirteen converter inputs the scan reads, one per scan step.
constexpr int kInputCount = 13;

// The window's own variables. Names and widths follow the board's front-panel
// conventions so that a reading of the protocol notes maps one to one onto the
// code: Single -> float, Double -> double, Integer -> int16_t (flags -1/0).
struct PanelState {
    static constexpr int16_t kTrue = -1;
    static constexpr int16_t kFalse = 0;

    std::string READinbuf;

    float I1_constant = 0, V1_constant = 0, I2_constant = 0, V2_constant = 0;
    float I3_constant = 0, V3_constant = 0, I4_constant = 0, V4_constant = 0;
    float I5_constant = 0, V5_constant = 0, I6_constant = 0, V6_constant = 0;

    float I1_VOS = 0, V1_VOS = 0, I2_VOS = 0, V2_VOS = 0;
    float I3_VOS = 0, V3_VOS = 0, I4_VOS = 0, V4_VOS = 0;
    float I5_VOS = 0, V5_VOS = 0, I6_VOS = 0, V6_VOS = 0;

    double VoltageReadCH00 = 0, VoltageReadCH01 = 0, VoltageReadCH02 = 0;
    double VoltageReadCH03 = 0, VoltageReadCH04 = 0, VoltageReadCH05 = 0;
    double VoltageReadCH06CH07 = 0, VoltageReadCH08 = 0, VoltageReadCH10CH11 = 0;
    double VoltageReadCH12CH13 = 0, VoltageReadCH13 = 0, VoltageReadCH14CH15 = 0;
    double VoltageReadCH09 = 0;

    float ComboText1_Blank = 0;
    float Gain = 0;
    float Jumper_Setting = 0;
    int16_t CAL_FACTOR_CH = 0;
    int16_t CAL_FACTOR_Label = kFalse;
    int16_t Initialize = kFalse;
    int16_t DATA_ACQ_State = 0;  // 0 choosing, 1 acquiring, 2 paused (acquire::RunState)
};

// Stores the factory calibration of all six circuits and the default gain of
// circuit 3. Touches nothing else.
void LoadDefaultCal(PanelState& s);

// Zeroes the thirteen input voltages. Touches nothing else.
void ClearReadings(PanelState& s);

// Per-circuit access to the calibration words, for tables indexed by circuit
// number (1..6). Each entry points at the member of that circuit.
using FloatField = float PanelState::*;
using DoubleField = double PanelState::*;

// clang-format off
constexpr FloatField kCurrentFactor[kCircuitCount] = {
    &PanelState::I1_constant, &PanelState::I2_constant, &PanelState::I3_constant,
    &PanelState::I4_constant, &PanelState::I5_constant, &PanelState::I6_constant};
// clang-format on
// clang-format off
constexpr FloatField kVoltageFactor[kCircuitCount] = {
    &PanelState::V1_constant, &PanelState::V2_constant, &PanelState::V3_constant,
    &PanelState::V4_constant, &PanelState::V5_constant, &PanelState::V6_constant};
// clang-format on
// clang-format off
constexpr FloatField kCurrentOffset[kCircuitCount] = {
    &PanelState::I1_VOS, &PanelState::I2_VOS, &PanelState::I3_VOS,
    &PanelState::I4_VOS, &PanelState::I5_VOS, &PanelState::I6_VOS};
// clang-format on
// clang-format off
constexpr FloatField kVoltageOffset[kCircuitCount] = {
    &PanelState::V1_VOS, &PanelState::V2_VOS, &PanelState::V3_VOS,
    &PanelState::V4_VOS, &PanelState::V5_VOS, &PanelState::V6_VOS};
// clang-format on

// Factory calibration, circuit 1..6 at index 0..5.
struct DefaultCal {
    float currentFactor;
    float voltageFactor;
};
// clang-format off
constexpr DefaultCal kDefaultCal[kCircuitCount] = {
    {2.0f, 25.87f}, {4.008f, 25.87f}, {20.0f, 25.87f},
    {1.25f, 25.87f}, {8.065f, 60.17f}, {20.0f, 2.0f}};
// clang-format on
constexpr float kDefaultGain = 10.0f;

// The gains circuit 3's jumpers can set, in the order the gain list shows them.
constexpr std::array<float, 6> kGains = {10.0f, 12.5f, 20.0f, 25.0f, 40.0f, 50.0f};
constexpr bool isGain(float gain) {
    for (float g : kGains) {
        if (g == gain) return true;
    }
    return false;
}

}  // namespace core
