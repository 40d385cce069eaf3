#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "record/calibration_timeline.h"
#include "record/csv_recorder.h"
#include "record/cycle.h"
#include "record/history.h"
#include "record/rotation.h"
#include "record/run_event.h"
#include "record/statistics.h"

namespace record {

// What a recording holds over all its files (a rotating one has several).
struct RecordingFigures {
    uint64_t files = 0;
    uint64_t rows = 0;
    uint64_t bytes = 0;
    double seconds = 0;    // from its first row to its last
    std::string fileName;  // the file written now, or last; "standard output" for "-"
};

// Why a recording ended without anyone asking: a write failed (a full disk,
// a reader of standard output gone, a rotation's next file refused), or the
// disk guard stopped it before the file system filled.
struct RecordingStop {
    enum class Cause { WriteFailed, DiskGuard };
    Cause cause = Cause::WriteFailed;
    std::string message;     // one paragraph for the user, naming the file
    uint64_t recording = 0;  // which one: Session::recordingNumber() while it ran
};

// Where the cycles of one program go: history, statistics and, while the
// user records, a CSV file. One owner (main() hands it to the window or the
// headless logger); the window's thread only.
class Session {
public:
    using StopWatcher = std::function<void(const RecordingStop& stop)>;

    explicit Session(std::size_t historyCapacity = History::kDefaultCapacity);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Feeds history, statistics and the recording. A failing recording ends
    // and every stop watcher hears why; the cycle still goes to history and
    // statistics, so acquisition goes on.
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
    // The same for `name` in `place` (a remote client's folder, say): the
    // rotation and the disk guard set here apply whichever way it starts.
    bool startRecording(std::shared_ptr<const FilePlace> place, const std::string& name, const RecordingInfo& info,
                        ExistingFile existing, std::string& error);
    void stopRecording();
    // Whether `path` is the file being recorded, by device and inode: a link
    // to it or another spelling of its name is the same file. Every save
    // refuses such a path, since writing it would cut the recording short.
    bool isRecordingTo(const std::string& path) const;
    // The message a save gives when it refuses the file being recorded.
    static std::string recordingInUseMessage(const std::string& path);
    // Each watcher hears every recording that stops on its own, in the order
    // they were added: the window's menu, its Trends window, the logger and a
    // remote client each take what concerns them, none in place of another.
    // `owner` names the watcher for unwatchStops.
    void watchStops(const void* owner, StopWatcher watcher);
    void unwatchStops(const void* owner);
    // Counts the recordings started, so that a watcher can tell the one it
    // started from a later one: that of the recording going on, or of the
    // last one; 0 before any.
    uint64_t recordingNumber() const { return recordingNumber_; }

    // For the recordings started from now on: a new file at each boundary
    // (see Rotation), each named after the recording's path and its start.
    void setRotation(Rotation rotation) { rotation_ = rotation; }
    // The clock that names the first file of a rotating recording (the
    // others are named after their first cycle).
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Before each row: a recording stops, with the stop watchers told why
    // (and from which cycle on nothing was written), when its
    // file system has less than `minFreeBytes` left; acquisition goes on.
    // The probe gives the free bytes of the file system of a path (none when
    // it cannot tell); the default asks statvfs.
    using FreeSpaceProbe = std::function<std::optional<uint64_t>(const std::string& path)>;
    void setDiskGuard(uint64_t minFreeBytes, FreeSpaceProbe probe = {});

    // The recording going on, or the last one once it has stopped or failed
    // (figures stay until the next start): zero before any.
    bool recording() const { return active_; }
    // Over all the files of a rotating recording.
    uint64_t rowsWritten() const { return rowsBefore_ + (recorder_ ? recorder_->rows() : 0); }
    RecordingFigures recordingFigures() const;
    // The file written now, or last.
    std::string fileName() const { return recorder_ ? recorder_->name() : std::string(); }
    // The message of a recording that failed, empty otherwise.
    std::string recordingError() const { return recorder_ ? recorder_->error() : std::string(); }

private:
    void recordingFailed();
    void startedAnew(std::shared_ptr<const FilePlace> place, const std::string& base, const RecordingInfo& info,
                     ExistingFile existing);
    void watch(const Cycle& cycle);

    History history_;
    CalibrationTimeline calibrations_;
    Statistics statistics_;
    bool rotationDue(const Cycle& cycle);
    bool rotate(const Cycle& cycle);
    void record(const Cycle& cycle);
    bool guardAllows(const Cycle& cycle);
    void fail(const std::string& message);
    void tellStop(RecordingStop::Cause cause, const std::string& message);

    std::unique_ptr<CsvRecorder> recorder_;
    bool active_ = false;
    uint64_t recordingNumber_ = 0;
    std::vector<std::pair<const void*, StopWatcher>> stopWatchers_;
    Rotation rotation_;
    Clock clock_;
    std::shared_ptr<const FilePlace> place_;
    std::string base_;  // the name a rotating recording was started with
    RecordingInfo info_;
    ExistingFile existing_ = ExistingFile::Refuse;
    int64_t boundaryMs_ = 0;
    // In the earlier files of a rotating recording.
    uint64_t rowsBefore_ = 0;
    uint64_t bytesBefore_ = 0;
    uint64_t filesBefore_ = 0;
    // Why the file due could not take its first cycle, which then went to
    // the file before it (or, should that fail too, to neither).
    std::string rotationFailure_;
    uint64_t minFree_ = 0;
    std::deque<std::string> notes_;
    FreeSpaceProbe freeSpace_;
    CycleWatcher watcher_;
    const void* watcherOwner_ = nullptr;
    bool holding_ = false;  // the recorder holds this cycle's row for the watcher's lines
};

}  // namespace record
