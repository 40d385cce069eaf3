#include "record/session.h"

#include <sys/statvfs.h>

#include <utility>

#include "record/csv_text.h"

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
    if (!active_ || !guardAllows(cycle)) {
        watch(cycle);
        return;
    }
    // The file due takes its first row before the watcher's lines, on their
    // own writes after it: only a file that holds a row is pointed to.
    if (rotationDue(cycle) && rotate(cycle)) {
        watch(cycle);
        return;
    }
    record(cycle);
    if (rotationFailure_.empty() || !active_) return;
    // The cycle went to the earlier file; the recording cannot go on.
    recorder_->close();
    fail(std::exchange(rotationFailure_, std::string()) + " That cycle is the last row of " + recorder_->name() + ".");
}

// The cycle's row held for the lines the watcher adds, and written with them.
void Session::record(const Cycle& cycle) {
    recorder_->hold();
    holding_ = true;
    // Held, only a first row's header can fail here.
    if (!recorder_->add(cycle)) {
        holding_ = false;
        recordingFailed();
    }
    watch(cycle);
    // The watcher may have stopped the recording, which wrote what was held.
    if (!holding_) return;
    holding_ = false;
    if (!recorder_->release()) recordingFailed();
}

void Session::setCycleWatcher(const void* owner, CycleWatcher watcher) {
    watcherOwner_ = owner;
    watcher_ = std::move(watcher);
}

void Session::removeCycleWatcher(const void* owner) {
    if (owner != watcherOwner_) return;
    watcherOwner_ = nullptr;
    watcher_ = nullptr;
}

// On a copy: the watcher may well replace or remove itself (an alarm that
// ends the logger stops watching).
void Session::watch(const Cycle& cycle) {
    if (!watcher_) return;
    const CycleWatcher watcher = watcher_;
    watcher(cycle);
}

void Session::fail(const std::string& message) {
    active_ = false;
    // A copy: the handler may well start a new recording, and a message may
    // live in the recording it replaces.
    const std::string copy = message;  // NOLINT(performance-unnecessary-copy-initialization): see above
    if (onError_) onError_(copy);
}

// A cycle at or past the boundary opens the next file and goes there, so
// that each cycle is in exactly one file.
bool Session::rotationDue(const Cycle& cycle) {
    if (rotation_.kind == Rotation::Kind::None || base_.empty()) return false;
    const int64_t utcMs = utcMilliseconds(cycle.utc);
    if (recorder_->rows() == 0) {
        if (rotation_.kind == Rotation::Kind::Period) boundaryMs_ = nextBoundary(utcMs, rotation_.periodMs);
        return false;
    }
    return rotation_.kind == Rotation::Kind::Period ? utcMs >= boundaryMs_ : recorder_->bytes() >= rotation_.bytes;
}

// False, with rotationFailure_ naming the cycle, when the next file cannot
// be made or cannot take the cycle's row (a full disk lets a file be created
// but not written): the earlier file then goes on to take that row.
bool Session::rotate(const Cycle& cycle) {
    const int64_t utcMs = utcMilliseconds(cycle.utc);
    std::string error;
    std::unique_ptr<CsvRecorder> next =
        CsvRecorder::create(place_, rotatedFileName(base_, utcMs), info_, existing_, error);
    if (next) {
        next->continueElapsedOf(*recorder_);
        // A file that failed its first row is removed again as it closes.
        if (!next->add(cycle)) error = next->error();
    }
    if (!next || next->failed()) {
        rotationFailure_ =
            error + " The recording could not go on in a new file from the cycle of " + utcText(utcMs) + ".";
        return false;
    }
    recorder_->addNote("continued in " + next->name());
    recorder_->close();
    rowsBefore_ += recorder_->rows();
    bytesBefore_ += recorder_->bytes();
    ++filesBefore_;
    recorder_ = std::move(next);
    if (rotation_.kind == Rotation::Kind::Period) boundaryMs_ = nextBoundary(utcMs, rotation_.periodMs);
    return true;
}

RecordingFigures Session::recordingFigures() const {
    RecordingFigures figures;
    if (!recorder_) return figures;
    figures.files = filesBefore_ + 1;
    figures.rows = rowsBefore_ + recorder_->rows();
    figures.bytes = bytesBefore_ + recorder_->bytes();
    // The files of one recording count elapsed_s from its first row.
    figures.seconds = recorder_->elapsedSeconds();
    figures.fileName = recorder_->name();
    return figures;
}

namespace {

std::optional<uint64_t> statvfsFreeBytes(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

// "512 KB", "200 MB": as --min-free takes them.
std::string sizeText(uint64_t bytes) {
    if (bytes < 10'000'000) return std::to_string(bytes / 1000) + " KB";
    return std::to_string(bytes / 1000'000) + " MB";
}

}  // namespace

void Session::setDiskGuard(uint64_t minFreeBytes, ErrorHandler handler, FreeSpaceProbe probe) {
    minFree_ = minFreeBytes;
    onGuard_ = std::move(handler);
    freeSpace_ = probe ? std::move(probe) : FreeSpaceProbe(statvfsFreeBytes);
}

bool Session::guardAllows(const Cycle& cycle) {
    if (minFree_ == 0 || base_.empty()) return true;
    const std::optional<uint64_t> left = freeSpace_(recorder_->name());
    if (!left || *left >= minFree_) return true;
    recorder_->close();
    active_ = false;
    const std::string message = "Recording to " + recorder_->name() + " stopped: its file system has " +
                                sizeText(*left) + " left, under the " + sizeText(minFree_) +
                                " kept free; the cycle of " + utcText(utcMilliseconds(cycle.utc)) +
                                " and those after it are not in it. Acquisition goes on.";
    if (onGuard_) onGuard_(message);
    return false;
}

void Session::note(const std::string& text) {
    if (notes_.size() == kNotesKept) notes_.pop_front();
    notes_.push_back(text);
    if (active_ && !recorder_->addNote(text) && recorder_->failed()) recordingFailed();
}

void Session::runEvent(RunEvent event, std::chrono::system_clock::time_point when) {
    if (!active_) return;
    if (!recorder_->addRunEvent(event, when)) recordingFailed();
}

void Session::recordingFailed() {
    active_ = false;
    // A copy: the handler may well start a new recording.
    std::string message = recorder_->error();
    if (!rotationFailure_.empty()) {
        message = std::exchange(rotationFailure_, std::string()) + " " + message + " That cycle is in neither file.";
    }
    if (onError_) onError_(message);
}

bool Session::isRecordingTo(const std::string& path) const { return active_ && recorder_->isFile(path); }

std::string Session::recordingInUseMessage(const std::string& path) {
    return path + " is the file being recorded. Nothing was written to it; choose another file.";
}

bool Session::startRecording(const std::string& path, const RecordingInfo& info, ExistingFile existing,
                             std::string& error) {
    if (path != "-") return startRecording(localFiles(), path, info, existing, error);
    stopRecording();
    recorder_ = CsvRecorder::create(path, info, existing, error);
    startedAnew(nullptr, std::string(), info, existing);
    return true;
}

bool Session::startRecording(std::shared_ptr<const FilePlace> place, const std::string& name, const RecordingInfo& info,
                             ExistingFile existing, std::string& error) {
    if (isRecordingTo(place->shownName(name))) {
        error = recordingInUseMessage(place->shownName(name));
        return false;
    }
    stopRecording();
    const bool rotating = rotation_.kind != Rotation::Kind::None;
    const auto now = clock_ ? clock_() : std::chrono::system_clock::now();
    const std::string first = rotating ? rotatedFileName(name, utcMilliseconds(now)) : name;
    std::unique_ptr<CsvRecorder> recorder = CsvRecorder::create(place, first, info, existing, error);
    if (!recorder) return false;
    recorder_ = std::move(recorder);
    startedAnew(std::move(place), name, info, existing);
    return true;
}

void Session::startedAnew(std::shared_ptr<const FilePlace> place, const std::string& base, const RecordingInfo& info,
                          ExistingFile existing) {
    active_ = true;
    place_ = std::move(place);
    base_ = base;
    info_ = info;
    existing_ = existing;
    rowsBefore_ = 0;
    bytesBefore_ = 0;
    filesBefore_ = 0;
    rotationFailure_.clear();
}

// The recorder stays, closed, for its figures until the next start.
void Session::stopRecording() {
    const bool wasHolding = std::exchange(holding_, false);
    if (recorder_) recorder_->close();
    // Stopped from a cycle's watcher, the close wrote the cycle's row: its
    // failure is the recording's, as in add().
    if (active_ && wasHolding && recorder_->failed()) {
        recordingFailed();
        return;
    }
    active_ = false;
}

}  // namespace record
