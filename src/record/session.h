#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "record/calibration_timeline.h"
#include "record/csv_recorder.h"
#include "record/cycle.h"
#include "record/history.h"
#include "record/run_event.h"
#include "record/statistics.h"

namespace record {

// Where the cycles of one program go: history, statistics and, while the
// user records, a CSV file. One owner (main() hands it to the window or the
// headless logger); the window's thread only.
class Session {
public:
    using ErrorHandler = std::function<void(const std::string& message)>;

    explicit Session(std::size_t historyCapacity = History::kDefaultCapacity);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Feeds history, statistics and the recording. A failing recording ends
    // and calls the error handler with its message; the cycle still goes to
    // history and statistics, so acquisition goes on.
    void add(const Cycle& cycle);
    // A stop or start of acquisition at `when`: a "#" line in the recording
    // once it holds a row. A failing write ends the recording as in add().
    void runEvent(RunEvent event, std::chrono::system_clock::time_point when);

    const History& history() const { return history_; }
    // Which calibration each sample of history was computed with.
    const CalibrationTimeline& calibrations() const { return calibrations_; }
    const Statistics& statistics() const { return statistics_; }
    void clearStatistics() { statistics_.clear(); }

    // Starts recording the cycles that come from now on ("-" is standard
    // output). Any recording already going is stopped first. False with
    // `error` set when the file cannot be created, or when `path` is the
    // file being recorded (that recording then goes on untouched).
    bool startRecording(const std::string& path, const RecordingInfo& info, ExistingFile existing,
                        std::string& error);
    // The same on a descriptor the caller keeps open.
    void startRecording(int fd, const std::string& name, const RecordingInfo& info);
    void stopRecording();
    // Whether `path` is the file being recorded, by device and inode: a link
    // to it or another spelling of its name is the same file. Every save
    // refuses such a path, since writing it would cut the recording short.
    bool isRecordingTo(const std::string& path) const;
    // The message a save gives when it refuses the file being recorded.
    static std::string recordingInUseMessage(const std::string& path);
    void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }

    // The recording going on, or the last one once it has stopped or failed
    // (figures stay until the next start): zero before any.
    bool recording() const { return active_; }
    uint64_t rowsWritten() const { return recorder_ ? recorder_->rows() : 0; }
    uint64_t fileBytes() const { return recorder_ ? recorder_->bytes() : 0; }
    double elapsedSeconds() const { return recorder_ ? recorder_->elapsedSeconds() : 0; }
    std::string fileName() const { return recorder_ ? recorder_->name() : std::string(); }
    // The message of a recording that failed, empty otherwise.
    std::string recordingError() const { return recorder_ ? recorder_->error() : std::string(); }

private:
    void recordingFailed();

    History history_;
    CalibrationTimeline calibrations_;
    Statistics statistics_;
    std::unique_ptr<CsvRecorder> recorder_;
    bool active_ = false;
    ErrorHandler onError_;
};

}  // namespace record
