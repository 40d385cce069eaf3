/*
 * Adapts the program's acquisition and session to the Instrument interface the server drives. Most
 * calls pass straight through: run control and calibration go to the acquisition, statistics and
 * recording to the session. The class also remembers the session's number of the last recording it
 * started itself, which startedHere compares against.
 */
#include "remote/run_instrument.h"

#include "acquire/acquisition.h"

namespace remote {

// info is taken by value and moved in, then used for every recording a client starts.
RunInstrument::RunInstrument(acquire::Acquisition& acquisition, record::Session& session, record::RecordingInfo info)
    : acquisition_(acquisition), session_(session), info_(std::move(info)) {}

std::string RunInstrument::boardId() const { return acquisition_.boardId(); }
acquire::RunState RunInstrument::runState() const { return acquisition_.runState(); }
uint8_t RunInstrument::runCircuits() const { return acquisition_.runCircuits(); }
uint8_t RunInstrument::selectedCircuits() const { return acquisition_.selectedCircuits(); }
acquire::Outcome RunInstrument::requestCircuits(uint8_t circuits) { return acquisition_.requestCircuits(circuits); }
acquire::Outcome RunInstrument::requestGain(float gain) { return acquisition_.requestGain(gain); }
acquire::Outcome RunInstrument::requestStart() { return acquisition_.requestStart(); }
acquire::Outcome RunInstrument::requestPause() { return acquisition_.requestPause(); }
void RunInstrument::requestReset() { acquisition_.requestReset(); }

record::Calibration RunInstrument::calibration() const { return acquisition_.calibration(); }
void RunInstrument::setCalibration(const record::Calibration& calibration) { acquisition_.setCalibration(calibration); }

const std::optional<record::Cycle>& RunInstrument::lastCycle() const { return acquisition_.lastCycle(); }
const record::Statistics& RunInstrument::statistics() const { return session_.statistics(); }
void RunInstrument::clearStatistics() { session_.clearStatistics(); }

bool RunInstrument::startRecording(std::shared_ptr<const record::FilePlace> place, const std::string& name,
                                   std::string& error) {
    // On failure the session has set error and startedHere_ keeps its earlier value.
    if (!session_.startRecording(std::move(place), name, info_, record::ExistingFile::Refuse, error)) return false;
    // Read right after a successful start, so it is this recording's number. A later recording
    // started elsewhere does not change startedHere_, so its stop is not matched.
    startedHere_ = session_.recordingNumber();
    return true;
}
void RunInstrument::stopRecording() { session_.stopRecording(); }
bool RunInstrument::recording() const { return session_.recording(); }
uint64_t RunInstrument::rowsWritten() const { return session_.rowsWritten(); }

// Copies the session's notes into a fresh vector, whatever container the session keeps them in.
std::vector<std::string> RunInstrument::notes() const { return {session_.notes().begin(), session_.notes().end()}; }

}  // namespace remote
