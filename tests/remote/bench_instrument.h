#pragma once

// A small stand-in for the run, so that the command table can be tried
// without a board: it keeps a run state and choices with the outcomes the
// commands map (the rules themselves are tried on the real run in
// run_rules_test.cpp), and hands cycles to a real Session (history,
// statistics, recording).

#include <optional>
#include <string>

#include "core/panel_state.h"
#include "record/session.h"
#include "remote/instrument.h"

namespace remotetest {

class BenchInstrument : public remote::Instrument {
public:
    BenchInstrument() {
        core::PanelState s;
        core::LoadDefaultCal(s);
        calibration_ = record::Calibration::fromPanel(s);
    }

    std::string boardId() const override { return "QZA4480 EVK21B"; }
    acquire::RunState runState() const override { return state_; }
    uint8_t runCircuits() const override { return run_; }
    uint8_t selectedCircuits() const override { return selected_; }
    acquire::Outcome requestCircuits(uint8_t circuits) override {
        if (state_ == acquire::RunState::Acquiring) return acquire::Outcome::AlreadyAcquiring;
        if (state_ == acquire::RunState::Paused) return acquire::Outcome::SelectionLocked;
        selected_ = circuits;
        return acquire::Outcome::Done;
    }
    acquire::Outcome requestGain(float gain) override {
        if (state_ == acquire::RunState::Acquiring && (run_ & 0b100) != 0) return acquire::Outcome::GainLocked;
        calibration_.gain = gain;
        return acquire::Outcome::Done;
    }
    acquire::Outcome requestStart() override {
        if (state_ == acquire::RunState::Acquiring) return acquire::Outcome::AlreadyAcquiring;
        if (selected_ == 0) return acquire::Outcome::NoCircuitChosen;
        run_ = selected_;
        state_ = acquire::RunState::Acquiring;
        return acquire::Outcome::Done;
    }
    acquire::Outcome requestPause() override {
        if (selected_ == 0) return acquire::Outcome::NoCircuitChosen;
        state_ = acquire::RunState::Paused;
        return acquire::Outcome::Done;
    }
    void requestReset() override {
        state_ = acquire::RunState::Choosing;
        selected_ = 0;
        run_ = 0;
        last_.reset();  // as the run does: a new run has no cycle yet
    }

    record::Calibration calibration() const override { return calibration_; }
    void setCalibration(const record::Calibration& calibration) override { calibration_ = calibration; }

    const std::optional<record::Cycle>& lastCycle() const override { return last_; }
    const record::Statistics& statistics() const override { return session_.statistics(); }
    void clearStatistics() override { session_.clearStatistics(); }

    bool startRecording(std::shared_ptr<const record::FilePlace> place, const std::string& name,
                        std::string& error) override {
        return session_.startRecording(std::move(place), name, record::RecordingInfo{"simulated"},
                                       record::ExistingFile::Refuse, error);
    }
    void stopRecording() override { session_.stopRecording(); }
    bool recording() const override { return session_.recording(); }
    uint64_t rowsWritten() const override { return session_.rowsWritten(); }
    std::vector<std::string> notes() const override { return {session_.notes().begin(), session_.notes().end()}; }
    void note(const std::string& text) { session_.note(text); }
    // The program's recording options are set on it.
    record::Session& session() { return session_; }

    // A cycle completed by the run.
    void complete(const record::Cycle& cycle) {
        last_ = cycle;
        session_.add(cycle);
    }

private:
    acquire::RunState state_ = acquire::RunState::Choosing;
    uint8_t selected_ = 0;
    uint8_t run_ = 0;
    record::Calibration calibration_;
    std::optional<record::Cycle> last_;
    record::Session session_{16};
};

}  // namespace remotetest
