#pragma once

// Cycles built by hand: a time, a run and stretch, and the loads of the
// chosen circuits. Everything else keeps the defaults of a fresh panel.

#include <chrono>
#include <initializer_list>
#include <utility>

#include "core/panel_state.h"
#include "record/calibration_timeline.h"
#include "record/cycle.h"

namespace recordtest {

// 2026-12-13T11:40:01.423Z
constexpr std::chrono::milliseconds kEpochMs{1797162001423};

struct CircuitLoad {
    int circuit;
    float current;
    float voltage;
};

inline record::Calibration defaultCalibration() {
    core::PanelState s;
    core::LoadDefaultCal(s);
    return record::Calibration::fromPanel(s);
}

// The default calibration in force at every time.
inline record::CalibrationTimeline defaultTimeline() {
    record::CalibrationTimeline timeline;
    timeline.note(0, defaultCalibration());
    return timeline;
}

// A cycle `seconds` after the epoch on both clocks.
inline record::Cycle makeCycle(double seconds, std::initializer_list<CircuitLoad> loads, uint32_t run = 1,
                               uint32_t stretch = 1) {
    record::Cycle c;
    const auto offset = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    c.utc = std::chrono::system_clock::time_point(kEpochMs) + offset;
    c.steady = std::chrono::steady_clock::time_point(std::chrono::hours(1)) + offset;
    c.run = run;
    c.stretch = stretch;
    c.calibration = defaultCalibration();
    for (const CircuitLoad& l : loads) {
        c.chosen = static_cast<uint8_t>(c.chosen | (1U << (l.circuit - 1)));
        c.loads[static_cast<std::size_t>(l.circuit - 1)].current = l.current;
        c.loads[static_cast<std::size_t>(l.circuit - 1)].voltage = l.voltage;
    }
    return c;
}

}  // namespace recordtest
