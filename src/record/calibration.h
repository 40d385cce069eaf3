#pragma once

#include <array>

#include "core/panel_state.h"
#include "measure/circuits.h"

namespace record {

// The gains circuit 3 can be set to, in the order the gain list shows them.
constexpr std::array<float, 6> kGains = {10.0f, 12.5f, 20.0f, 25.0f, 40.0f, 50.0f};
constexpr bool isGain(float gain) {
    for (float g : kGains) {
        if (g == gain) return true;
    }
    return false;
}

// The words the readouts are scaled with: per circuit (index n-1) the current
// and voltage factors and offsets, and circuit 3's Gain.
struct Calibration {
    std::array<float, measure::kCircuitCount> currentFactor{};
    std::array<float, measure::kCircuitCount> voltageFactor{};
    std::array<float, measure::kCircuitCount> currentOffset{};
    std::array<float, measure::kCircuitCount> voltageOffset{};
    float gain = 0;

    static Calibration fromPanel(const core::PanelState& s);
    void applyTo(core::PanelState& s) const;

    friend bool operator==(const Calibration& a, const Calibration& b);
    friend bool operator!=(const Calibration& a, const Calibration& b) { return !(a == b); }
};

}  // namespace record
