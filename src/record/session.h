#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "record/calibration_timeline.h"
#include "record/csv_recorder.h"
#include "record/cycle.h"
#include "record/history.h"
#include "record/rotation.h"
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
    // Called by add() once history and statistics hold the cycle, recording
    // or not. The "#" lines it has the recording take (note(), runEvent())
    // go to the file with the cycle's row, right after it, in the row's one
    // write: an alarm's line costs the collect step no write of its own and
    // is in the file exactly when its row is. One watcher, in place of any
    // before it; `owner` names it for removeCycleWatcher, which removes it
    // only while it is still the one set.
    using CycleWatcher = std::function<void(const Cycle& cycle)>;
    void setCycleWatcher(const void* owner, CycleWatcher watcher);
    void removeCycleWatcher(const void* owner);
    // A stop or start of acquisition at `when`: a "#" line in the recording
    // once it holds a row. A failing write ends the recording as in add().
    void runEvent(RunEvent event, std::chrono::system_clock::time_point when);

    const History& history() const { return history_; }
    // An empty history of `capacity` in place of the one held.
    void setHistoryCapacity(std::size_t capacity) { history_ = History(capacity); }
    // Which calibration each sample of history was computed with.
    const CalibrationTimeline& calibrations() const { return calibrations_; }
    const Statistics& statistics() const { return statistics_; }
    void clearStatistics() { statistics_.clear(); }

    // A "#" line in the recording going on, after the rows so far; the
    // last kNotesKept notes are kept, recording or not (a remote client asks
    // for them).
    void note(const std::string& text);
    static constexpr std::size_t kNotesKept = 256;
    const std::deque<std::string>& notes() const { return notes_; }

    // Starts recording the cycles that come from now on ("-" is standard
    // output). Any recording already going is stopped first. False with
    // `error` set when the file cannot be created, or when `path` is the
    // file being recorded (that recording then goes on untouched).
    bool startRecording(const std::string& path, const RecordingInfo& info, ExistingFile existing, std::string& error);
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

    // For the recordings started from now on: a new file at each boundary
    // (see Rotation), each named after the recording's path and its start.
    void setRotation(Rotation rotation) { rotation_ = rotation; }
    // The clock that names the first file of a rotating recording (the
    // others are named after their first cycle).
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Before each row: a recording stops, with `handler` told why, when its
    // file system has less than `minFreeBytes` left; acquisition goes on.
    // The probe gives the free bytes of the file system of a path (none when
    // it cannot tell); the default asks statvfs.
    using FreeSpaceProbe = std::function<std::optional<uint64_t>(const std::string& path)>;
    void setDiskGuard(uint64_t minFreeBytes, ErrorHandler handler, FreeSpaceProbe probe = {});

    // The recording going on, or the last one once it has stopped or failed
    // (figures stay until the next start): zero before any.
    bool recording() const { return active_; }
    // Over all the files of a rotating recording.
    uint64_t rowsWritten() const { return rowsBefore_ + (recorder_ ? recorder_->rows() : 0); }
    uint64_t fileBytes() const { return recorder_ ? recorder_->bytes() : 0; }
    double elapsedSeconds() const { return recorder_ ? recorder_->elapsedSeconds() : 0; }
    std::string fileName() const { return recorder_ ? recorder_->name() : std::string(); }
    // The message of a recording that failed, empty otherwise.
    std::string recordingError() const { return recorder_ ? recorder_->error() : std::string(); }

private:
    void recordingFailed();
    void watch(const Cycle& cycle);

    History history_;
    CalibrationTimeline calibrations_;
    Statistics statistics_;
    bool rotateIfDue(const Cycle& cycle);
    bool guardAllows();
    void fail(const std::string& message);

    std::unique_ptr<CsvRecorder> recorder_;
    bool active_ = false;
    ErrorHandler onError_;
    Rotation rotation_;
    Clock clock_;
    std::string base_;  // the path a rotating recording was started with
    RecordingInfo info_;
    ExistingFile existing_ = ExistingFile::Refuse;
    int64_t boundaryMs_ = 0;
    uint64_t rowsBefore_ = 0;  // in the earlier files of a rotating recording
    uint64_t minFree_ = 0;
    ErrorHandler onGuard_;
    std::deque<std::string> notes_;
    FreeSpaceProbe freeSpace_;
    CycleWatcher watcher_;
    const void* watcherOwner_ = nullptr;
    bool holding_ = false;  // the recorder holds this cycle's row for the watcher's lines
};

}  // namespace record
