/*
 * Resets parts of a PanelState: the calibration words of each circuit, reached through the
 * member-pointer tables, and the thirteen input readings.
 */
#include "core/panel_state.h"

namespace core {

void LoadDefaultCal(PanelState& s) {
    for (int i = 0; i < kCircuitCount; ++i) {
        // Index i is circuit i + 1, in both the member-pointer tables and kDefaultCal.
        s.*kCurrentFactor[i] = kDefaultCal[i].currentFactor;
        s.*kVoltageFactor[i] = kDefaultCal[i].voltageFactor;
        s.*kCurrentOffset[i] = 0.0f;
        s.*kVoltageOffset[i] = 0.0f;
    }
    s.Gain = kDefaultGain;
}

void ClearReadings(PanelState& s) {
    s.VoltageReadCH00 = s.VoltageReadCH01 = s.VoltageReadCH02 = 0;
    s.VoltageReadCH03 = s.VoltageReadCH04 = s.VoltageReadCH05 = 0;
    s.VoltageReadCH06CH07 = s.VoltageReadCH08 = s.VoltageReadCH10CH11 = 0;
    s.VoltageReadCH12CH13 = s.VoltageReadCH13 = s.VoltageReadCH14CH15 = 0;
    s.VoltageReadCH09 = 0;
}

}  // namespace core
