#pragma once

// A small stand-in for the run, so that the command table can be tried
// without a board: it keeps the run state and choices as the front panel
// allows them, and hands cycles to a real Session (history, statistics,
// recording).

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
    bool requestCircuits(uint8_t circuits) override {
        if (state_ != acquire::RunState::Choosing) return false;
        selected_ = circuits;
        return true;
    }
    bool requestGain(float gain) override {
        calibration_.gain = gain;
        return true;
    }
    bool requestStart() override {
        if (state_ == acquire::RunState::Acquiring) return false;
        if (state_ == acquire::RunState::Choosing) {
            if (selected_ == 0) return false;
            run_ = selected_;
        }
        state_ = acquire::RunState::Acquiring;
        return true;
    }
    bool startDecisionDue() const override { return startDecisionDue_; }
    void setStartDecisionDue(bool due) { startDecisionDue_ = due; }
    void requestPause() override {
        if (state_ == acquire::RunState::Acquiring) state_ = acquire::RunState::Paused;
    }
    void requestReset() override {
        state_ = acquire::RunState::Choosing;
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
    bool startDecisionDue_ = false;
    record::Calibration calibration_;
    std::optional<record::Cycle> last_;
    record::Session session_{16};
};

}  // namespace remotetest
