/*
 * Moves calibration words between a Calibration and a core::PanelState through core's per-circuit
 * pointer-to-member tables, so index i names the same field both ways, and compares two
 * calibrations field by field.
 */
#include "record/calibration.h"

namespace record {

Calibration Calibration::fromPanel(const core::PanelState& s) {
    Calibration c;
    // Index i is circuit i+1; the core tables are read for every index of the arrays.
    for (std::size_t i = 0; i < c.currentFactor.size(); ++i) {
        c.currentFactor[i] = s.*core::kCurrentFactor[i];
        c.voltageFactor[i] = s.*core::kVoltageFactor[i];
        c.currentOffset[i] = s.*core::kCurrentOffset[i];
        c.voltageOffset[i] = s.*core::kVoltageOffset[i];
    }
    c.gain = s.Gain;
    return c;
}

void Calibration::applyTo(core::PanelState& s) const {
    for (std::size_t i = 0; i < currentFactor.size(); ++i) {
        s.*core::kCurrentFactor[i] = currentFactor[i];
        s.*core::kVoltageFactor[i] = voltageFactor[i];
        s.*core::kCurrentOffset[i] = currentOffset[i];
        s.*core::kVoltageOffset[i] = voltageOffset[i];
    }
    s.Gain = gain;
}

// Compared as values: NaN never stands in a calibration (loading refuses it).
bool operator==(const Calibration& a, const Calibration& b) {
    // std::array compares element by element with float ==, so 0 and -0 count as equal.
    return a.currentFactor == b.currentFactor && a.voltageFactor == b.voltageFactor &&
           a.currentOffset == b.currentOffset && a.voltageOffset == b.voltageOffset && a.gain == b.gain;
}

}  // namespace record
