#include "link/sim/board_model.h"

#include <charconv>
#include <cmath>
#include <string>

namespace boardlink::sim {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kVoltsPerCode = 5.0 / 2097152.0;
constexpr double kZeroCode = 2097152.0;

// nominal + a slow swing + a faster ripple; periods in seconds.
struct Drift {
    double nominal, slowAmplitude, slowPeriod, fastAmplitude, fastPeriod, phase;
    double at(double t) const {
        return nominal + slowAmplitude * std::sin(2 * kPi * t / slowPeriod + phase) +
               fastAmplitude * std::sin(2 * kPi * t / fastPeriod + 2 * phase);
    }
};

// Each swing reaches just past a band edge at its peak, so every colour shows
// within a minute or two while most of the time the readouts stay green.
constexpr Drift kCurrentDrift[kCircuits] = {{3.0, 1.5, 53, 0.6, 11, 0.3},   // 0.9 .. 5.1 A: yellow, briefly red
                                            {6.0, 2.5, 59, 1.0, 13, 1.1},   // 2.5 .. 9.5 A: yellow at the top
                                            {2.5, 1.8, 61, 0.8, 9, 2.0},    // 0 .. 5.1 A
                                            {0.4, 1.1, 37, 0.45, 8, 0.7},   // -1.15 .. 1.95 A: red at the bottom
                                            {-4.0, 4.0, 47, 2.0, 12, 2.6},  // -10 .. 2 A: yellow, red at the bottom
                                            {1.0, 2.5, 31, 1.2, 7, 0.1}};   // -2.7 .. 4.7 A
constexpr Drift kVoltageDrift[kCircuits] = {
    {28.0, 12.0, 67, 4.0, 17, 0.9},   // 12 .. 44 V
    {24.0, 6.0, 41, 2.0, 7, 1.7},     // 16 .. 32 V
    {12.0, 5.0, 43, 1.5, 11, 2.9},    // 5.5 .. 18.5 V: red and yellow at the bottom
    {12.0, 4.0, 29, 1.0, 5, 0.4},     // 7 .. 17 V
    {-38.0, 24.0, 53, 8.0, 13, 1.3},  // -70 .. -6 V: yellow at the bottom
    {2.5, 1.5, 23, 0.6, 6, 2.2}};     // 0.4 .. 4.6 V: yellow at both ends

// Amplifier gains of the factory calibration (volts of input per A or V).
constexpr double kCurrentGain[kCircuits] = {2.0, 4.008, 20.0, 1.25, 8.065, 20.0};
constexpr double kVoltageDivider[kCircuits] = {25.87, 25.87, 25.87, 25.87, 60.17, 2.0};

// Common-mode levels of the differential pairs and circuit 5's reference.
constexpr double kPair67CommonMode = 1.0;
constexpr double kPair1011CommonMode = 1.0;
constexpr double kCircuit5Reference = -0.5;  // CH13
constexpr double kPair1415CommonMode = 0.5;

constexpr uint16_t currentBit(int circuit) { return static_cast<uint16_t>(1U << (2 * circuit)); }
constexpr uint16_t voltageBit(int circuit) { return static_cast<uint16_t>(1U << (2 * circuit + 1)); }
constexpr uint16_t kAllQuantities = (1U << (2 * kCircuits)) - 1;

}  // namespace

std::optional<ProfileStep> parseProfileStep(std::string_view text) {
    ProfileStep step;
    const std::size_t colon = text.find(':');
    const std::size_t equals = text.find('=');
    const std::size_t at = text.find('@');
    if (colon != 1 || equals == std::string_view::npos || at == std::string_view::npos || !(colon < equals) ||
        !(equals < at)) {
        return std::nullopt;
    }
    step.circuit = text[0] - '0';
    if (step.circuit < 1 || step.circuit > kCircuits) return std::nullopt;
    const std::string_view quantity = text.substr(colon + 1, equals - colon - 1);
    if (quantity != "current" && quantity != "voltage") return std::nullopt;
    step.voltage = quantity == "voltage";
    // from_chars for a double is not in every standard library yet.
    const std::string value(text.substr(equals + 1, at - equals - 1));
    std::size_t used = 0;
    try {
        step.value = std::stod(value, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (used != value.size() || !std::isfinite(step.value)) return std::nullopt;
    const std::string_view cycle = text.substr(at + 1);
    const auto r = std::from_chars(cycle.data(), cycle.data() + cycle.size(), step.atCycle);
    if (r.ec != std::errc() || r.ptr != cycle.data() + cycle.size() || step.atCycle < 0) return std::nullopt;
    return step;
}

void applyProfile(std::array<Load, kCircuits>& loads, const std::vector<ProfileStep>& steps, long cycle) {
    for (const ProfileStep& s : steps) {
        if (s.atCycle > cycle) continue;
        Load& load = loads[static_cast<std::size_t>(s.circuit - 1)];
        (s.voltage ? load.voltage : load.current) = s.value;
    }
}

BoardModel::BoardModel(uint32_t noiseSeed) : rng_(noiseSeed) {}

std::array<Load, kCircuits> BoardModel::loadsAt(double seconds) { return loadsAt(seconds, kAllQuantities); }

std::array<Load, kCircuits> BoardModel::loadsAt(double seconds, uint16_t quantities) {
    std::array<Load, kCircuits> loads{};
    for (int i = 0; i < kCircuits; ++i) {
        if (quantities & currentBit(i)) loads[i].current = kCurrentDrift[i].at(seconds);
        if (quantities & voltageBit(i)) loads[i].voltage = kVoltageDrift[i].at(seconds);
    }
    return loads;
}

uint16_t BoardModel::quantitiesFeeding(int input) {
    // Which load each input carries, as inputsFor() wires them; the inputs
    // held at a common-mode or reference level carry none.
    // clang-format off
    static constexpr uint16_t kFeeding[kInputs] = {
        currentBit(0), voltageBit(0), currentBit(1), voltageBit(1),
        currentBit(2), voltageBit(2), currentBit(3), 0,
        voltageBit(3), voltageBit(5), currentBit(4), 0,
        voltageBit(4), 0,             currentBit(5), 0};
    // clang-format on
    return input >= 0 && input < kInputs ? kFeeding[input] : 0;
}

std::array<double, kInputs> BoardModel::inputsFor(const std::array<Load, kCircuits>& l) const {
    std::array<double, kInputs> in{};
    in[0] = l[0].current / kCurrentGain[0];
    in[1] = l[0].voltage / kVoltageDivider[0];
    in[2] = l[1].current / kCurrentGain[1];
    in[3] = l[1].voltage / kVoltageDivider[1];
    // Circuit 3's amplifier output carries its jumper gain; the program divides it out.
    in[4] = l[2].current * jumperGain_ / kCurrentGain[2];
    in[5] = l[2].voltage / kVoltageDivider[2];
    in[7] = kPair67CommonMode;
    in[6] = in[7] + l[3].current / kCurrentGain[3];
    in[8] = l[3].voltage / kVoltageDivider[3];
    in[11] = kPair1011CommonMode;
    in[10] = in[11] + l[4].current / kCurrentGain[4];
    // Circuit 5's load voltage is the scaled difference CH12 - CH13 plus CH13.
    in[13] = kCircuit5Reference;
    in[12] = in[13] + (l[4].voltage - in[13]) / kVoltageDivider[4];
    in[15] = kPair1415CommonMode;
    in[14] = in[15] + l[5].current / kCurrentGain[5];
    // Circuit 6's load voltage goes to the converter through a 2:1 divider.
    in[9] = l[5].voltage / kVoltageDivider[5];
    return in;
}

uint32_t BoardModel::exactCode(double volts) {
    const double code = std::round(volts / kVoltsPerCode + kZeroCode);
    if (!(code > 0)) return 0;
    if (code > 0xFFFFFF) return 0xFFFFFF;
    return static_cast<uint32_t>(code);
}

uint32_t BoardModel::codeFor(double volts) {
    int noise = 0;
    if (noiseCodes_ > 0) noise = std::uniform_int_distribution<int>(-noiseCodes_, noiseCodes_)(rng_);
    const int64_t code = static_cast<int64_t>(exactCode(volts)) + noise;
    if (code < 0) return 0;
    if (code > 0xFFFFFF) return 0xFFFFFF;
    return static_cast<uint32_t>(code);
}

}  // namespace boardlink::sim
