#pragma once

#include "record/csv_recorder.h"
#include "record/session.h"
#include "remote/instrument.h"

namespace acquire {
class Acquisition;
}

namespace remote {

// The instrument a server drives in the program: the run and its session,
// the same objects the window or the logger work with.
class RunInstrument final : public Instrument {
public:
    RunInstrument(acquire::Acquisition& acquisition, record::Session& session, record::RecordingInfo info);

    std::string boardId() const override;
    acquire::RunState runState() const override;
    uint8_t runCircuits() const override;
    uint8_t selectedCircuits() const override;
    acquire::Outcome requestCircuits(uint8_t circuits) override;
    acquire::Outcome requestGain(float gain) override;
    acquire::Outcome requestStart() override;
    acquire::Outcome requestPause() override;
    void requestReset() override;

    record::Calibration calibration() const override;
    void setCalibration(const record::Calibration& calibration) override;

    const std::optional<record::Cycle>& lastCycle() const override;
    const record::Statistics& statistics() const override;
    void clearStatistics() override;

    bool startRecording(std::shared_ptr<const record::FilePlace> place, const std::string& name,
                        std::string& error) override;
    void stopRecording() override;
    bool recording() const override;
    uint64_t rowsWritten() const override;
    std::vector<std::string> notes() const override;

    // Whether `recording` (the session's number of it) is one a client started.
    bool startedHere(uint64_t recording) const { return recording != 0 && recording == startedHere_; }

private:
    acquire::Acquisition& acquisition_;
    record::Session& session_;
    record::RecordingInfo info_;
    uint64_t startedHere_ = 0;
};

}  // namespace remote
