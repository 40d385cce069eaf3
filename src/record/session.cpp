#include "record/session.h"

#include <utility>

namespace record {

Session::Session(std::size_t historyCapacity) : history_(historyCapacity) {}

Session::~Session() = default;

void Session::add(const Cycle& cycle) {
    history_.append(cycle);
    // Samples do not carry their calibration: the timeline does, for as far
    // back as history reaches.
    calibrations_.note(history_.newest().utcSeconds, cycle.calibration);
    calibrations_.forgetBefore(history_.at(0).utcSeconds);
    statistics_.add(cycle);
    if (!active_) return;
    if (!recorder_->add(cycle)) recordingFailed();
}

void Session::runEvent(RunEvent event, std::chrono::system_clock::time_point when) {
    if (!active_) return;
    if (!recorder_->addRunEvent(event, when)) recordingFailed();
}

void Session::recordingFailed() {
    active_ = false;
    // A copy: the handler may well start a new recording.
    const std::string message = recorder_->error();
    if (onError_) onError_(message);
}

bool Session::isRecordingTo(const std::string& path) const { return active_ && recorder_->isFile(path); }

std::string Session::recordingInUseMessage(const std::string& path) {
    return path + " is the file being recorded. Nothing was written to it; choose another file.";
}

bool Session::startRecording(const std::string& path, const RecordingInfo& info, ExistingFile existing,
                             std::string& error) {
    if (isRecordingTo(path)) {
        error = recordingInUseMessage(path);
        return false;
    }
    stopRecording();
    std::unique_ptr<CsvRecorder> recorder = CsvRecorder::create(path, info, existing, error);
    if (!recorder) return false;
    recorder_ = std::move(recorder);
    active_ = true;
    return true;
}

void Session::startRecording(int fd, const std::string& name, const RecordingInfo& info) {
    stopRecording();
    recorder_ = CsvRecorder::onDescriptor(fd, name, info);
    active_ = true;
}

// The recorder stays, closed, for its figures until the next start.
void Session::stopRecording() {
    if (recorder_) recorder_->close();
    active_ = false;
}

}  // namespace record
