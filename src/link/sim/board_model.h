#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace boardlink::sim {

constexpr int kCircuits = 6;
constexpr int kInputs = 16;
// Reading commands in one scan cycle of the program.
constexpr std::size_t kReadingsPerCycle = 13;

// Load current (A) and load voltage (V) of one circuit.
struct Load {
    double current = 0;
    double voltage = 0;
};

// A scripted change of the loads, so that a test can cross a limit on
// purpose: from scan cycle `atCycle` on (13 reading commands to a cycle,
// counted from 0) circuit `circuit`'s current or voltage is `value`.
struct ProfileStep {
    int circuit = 1;
    bool voltage = false;
    double value = 0;
    long atCycle = 0;
};

// "1:current=6.5@20", "6:voltage=1.2@40"; nothing for any other text.
std::optional<ProfileStep> parseProfileStep(std::string_view text);
// The steps due by `cycle`, in their order (a later one for the same value wins).
void applyProfile(std::array<Load, kCircuits>& loads, const std::vector<ProfileStep>& steps, long cycle);

// A physical model of the evaluation board: six loads that drift slowly (now
// and then into the warning and beyond-limit bands), the amplifiers that turn
// them into converter inputs, and the converter's codes with a little noise.
// The amplifier gains match the factory calibration, so a program with
// default calibration reads the model's loads back.
class BoardModel {
public:
    explicit BoardModel(uint32_t noiseSeed = 21);

    // The loads at `seconds` since power-up.
    static std::array<Load, kCircuits> loadsAt(double seconds);
    // The same, computed only for the quantities of `quantities` (a mask of
    // quantitiesFeeding()); every other current and voltage is 0. What is
    // computed is exactly what loadsAt() gives.
    static std::array<Load, kCircuits> loadsAt(double seconds, uint16_t quantities);
    // The load quantities converter input `input` (0..15) carries, as a mask
    // for loadsAt(): bit 2i circuit i+1's current, bit 2i+1 its voltage.
    static uint16_t quantitiesFeeding(int input);

    // The sixteen converter inputs, in volts against ground, for those loads.
    std::array<double, kInputs> inputsFor(const std::array<Load, kCircuits>& loads) const;

    // The 24-bit code the converter reports for `volts`, plus noise of a few codes.
    uint32_t codeFor(double volts);

    // Gain set by circuit 3's jumpers (10, 12.5, 20, 25, 40 or 50).
    void setJumperGain(double gain) { jumperGain_ = gain; }
    double jumperGain() const { return jumperGain_; }
    // Noise amplitude in codes; 0 makes the model exact.
    void setNoiseCodes(int codes) { noiseCodes_ = codes; }

    static uint32_t exactCode(double volts);

private:
    double jumperGain_ = 10.0;
    int noiseCodes_ = 3;
    std::mt19937 rng_;
};

}  // namespace boardlink::sim
