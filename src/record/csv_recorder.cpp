#include "record/csv_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "record/csv_text.h"
#include "version.h"

namespace record {

namespace {

std::string systemMessage(int error) { return std::generic_category().message(error); }

bool isChosen(uint8_t chosen, int circuit) { return ((chosen >> (circuit - 1)) & 1U) != 0; }

std::string circuitList(uint8_t chosen) {
    std::string s;
    for (int circuit = 1; circuit <= measure::kCircuitCount; ++circuit) {
        if (!isChosen(chosen, circuit)) continue;
        if (!s.empty()) s += ',';
        s += static_cast<char>('0' + circuit);
    }
    return s.empty() ? "none" : s;
}

void appendGainLine(std::string& out, float gain) {
    out += "# Gain: ";
    appendSingle(out, gain);
    out += '\n';
}

void appendCircuitLine(std::string& out, const Calibration& c, std::size_t i) {
    out += "# circuit ";
    out += static_cast<char>('1' + i);
    out += ": currentFactor=";
    appendSingle(out, c.currentFactor[i]);
    out += " voltageFactor=";
    appendSingle(out, c.voltageFactor[i]);
    out += " currentOffset=";
    appendSingle(out, c.currentOffset[i]);
    out += " voltageOffset=";
    appendSingle(out, c.voltageOffset[i]);
    out += '\n';
}

bool circuitDiffers(const Calibration& a, const Calibration& b, std::size_t i) {
    return a.currentFactor[i] != b.currentFactor[i] || a.voltageFactor[i] != b.voltageFactor[i] ||
           a.currentOffset[i] != b.currentOffset[i] || a.voltageOffset[i] != b.voltageOffset[i];
}

}  // namespace

std::unique_ptr<CsvRecorder> CsvRecorder::create(const std::string& path, const RecordingInfo& info,
                                                 ExistingFile existing, std::string& error) {
    if (path == "-") return onDescriptor(STDOUT_FILENO, "standard output", info);
    return create(localFiles(), path, info, existing, error);
}

std::unique_ptr<CsvRecorder> CsvRecorder::create(std::shared_ptr<const FilePlace> place, const std::string& name,
                                                 const RecordingInfo& info, ExistingFile existing, std::string& error) {
    if (name.empty()) {
        error = "No file name given for the recording.";
        return nullptr;
    }
    bool created = false;
    std::string why;
    const int fd = place->open(name, existing, created, why);
    const std::string shown = place->shownName(name);
    if (fd < 0) {
        error = "Cannot record to " + shown + ": " + why + ".";
        return nullptr;
    }
    std::unique_ptr<CsvRecorder> recorder(new CsvRecorder(fd, true, created, shown, info));
    recorder->place_ = std::move(place);
    recorder->placeName_ = name;
    return recorder;
}

std::unique_ptr<CsvRecorder> CsvRecorder::onDescriptor(int fd, std::string name, const RecordingInfo& info) {
    return std::unique_ptr<CsvRecorder>(new CsvRecorder(fd, false, false, std::move(name), info));
}

CsvRecorder::CsvRecorder(int fd, bool owned, bool created, std::string name, RecordingInfo info)
    : fd_(fd), owned_(owned), created_(created), name_(std::move(name)), info_(std::move(info)) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0) {
        regularFile_ = S_ISREG(st.st_mode);
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    const int status = ::fcntl(fd_, F_GETFL);
    appending_ = status != -1 && (status & O_APPEND) != 0;
    // A descriptor handed over may already hold text (stdout redirected with >>).
    if (regularFile_ && !owned_) {
        const off_t at = appending_ ? st.st_size : ::lseek(fd_, 0, SEEK_CUR);
        if (at > 0) committed_ = static_cast<uint64_t>(at);
    }
    pending_.reserve(1024);
}

CsvRecorder::~CsvRecorder() { close(); }

void CsvRecorder::close() {
    if (fd_ < 0) return;
    // A failing release has closed already.
    if (!release() && fd_ < 0) return;
    if (owned_) {
        removeIfEmpty();
        ::close(fd_);
    }
    fd_ = -1;
}

// A file with no row holds no readings; left behind it would only make the
// next attempt under the same name refuse to replace it.
void CsvRecorder::removeIfEmpty() {
    if (!created_ || rows_ > 0 || !place_) return;
    // Only while the name still leads to this very file.
    place_->removeIfSame(placeName_, fd_);
}

bool CsvRecorder::isFile(const std::string& path) const {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    return st.st_dev == device_ && st.st_ino == inode_ && (device_ != 0 || inode_ != 0);
}

bool CsvRecorder::addRunEvent(RunEvent event, std::chrono::system_clock::time_point when) {
    return addRunEvent(event, utcMilliseconds(when));
}

bool CsvRecorder::addRunEvent(RunEvent event, int64_t utcMs) {
    if (failed_ || fd_ < 0) return false;
    if (rows_ == 0) return true;
    beginText();
    pending_ += "# ";
    pending_ += runEventText(event);
    pending_ += ' ';
    appendUtc(pending_, utcMs);
    pending_ += '\n';
    return endText();
}

bool CsvRecorder::add(const Cycle& cycle) {
    if (failed_ || fd_ < 0) return false;
    if (rows_ == 0 && !originCarried_) steadyOrigin_ = cycle.steady;
    Row row;
    row.utcMs = utcMilliseconds(cycle.utc);
    row.elapsed = std::chrono::duration<double>(cycle.steady - steadyOrigin_).count();
    row.chosen = cycle.chosen;
    for (std::size_t i = 0; i < row.current.size(); ++i) {
        const Load& load = cycle.loads[i];
        row.current[i] = load.current;
        row.voltage[i] = load.voltage;
        const auto bit = static_cast<uint8_t>(1U << i);
        if (load.currentMissing) row.currentMissing |= bit;
        if (load.voltageMissing) row.voltageMissing |= bit;
    }
    return addRow(row, cycle.calibration);
}

void CsvRecorder::continueElapsedOf(const CsvRecorder& earlier) {
    if (earlier.rows_ == 0 && !earlier.originCarried_) return;
    steadyOrigin_ = earlier.steadyOrigin_;
    originCarried_ = true;
}

bool CsvRecorder::add(const Sample& sample, const Calibration& calibration) {
    if (failed_ || fd_ < 0) return false;
    Row row;
    row.utcMs = utcMilliseconds(sample.utcSeconds);
    if (rows_ == 0) utcOriginMs_ = row.utcMs;
    row.elapsed = static_cast<double>(row.utcMs - utcOriginMs_) / 1000.0;
    row.chosen = sample.chosen;
    row.currentMissing = sample.currentMissing;
    row.voltageMissing = sample.voltageMissing;
    row.current = sample.current;
    row.voltage = sample.voltage;
    return addRow(row, calibration);
}

bool CsvRecorder::addNote(const std::string& text) {
    if (failed_ || fd_ < 0 || rows_ == 0) return false;
    beginText();
    pending_ += "# ";
    for (char c : text) pending_ += c == '\n' || c == '\r' ? ' ' : c;
    pending_ += '\n';
    return endText();
}

bool CsvRecorder::addRow(const Row& row, const Calibration& calibration) {
    const int64_t utcMs = row.utcMs;
    const uint8_t chosen = row.chosen;
    beginText();
    if (rows_ == 0) {
        appendHeader(utcMs, chosen, calibration);
        // The header goes out on its own, so that a failing first row leaves
        // a file with its header and no half row.
        if (!commit()) return false;
        pending_.clear();
    } else {
        if (chosen != lastChosen_) appendChoiceNote(utcMs, chosen);
        if (calibration != lastCalibration_) appendCalibrationNote(utcMs, calibration);
    }
    appendUtc(pending_, utcMs);
    pending_ += ',';
    appendSeconds(pending_, row.elapsed);
    for (int circuit = 1; circuit <= measure::kCircuitCount; ++circuit) {
        if (!isChosen(recorded_, circuit)) continue;
        pending_ += ',';
        if (isChosen(chosen, circuit)) {
            // A missing value is an empty field: a number there would be a
            // reading that was never made.
            const auto i = static_cast<std::size_t>(circuit - 1);
            if (!isChosen(row.currentMissing, circuit)) appendSingle(pending_, row.current[i]);
            pending_ += ',';
            if (!isChosen(row.voltageMissing, circuit)) appendSingle(pending_, row.voltage[i]);
        } else {
            pending_ += ',';
        }
    }
    pending_ += '\n';
    if (!endText()) return false;
    if (held_) ++heldRows_;
    ++rows_;
    elapsed_ = row.elapsed;
    lastChosen_ = chosen;
    lastCalibration_ = calibration;
    return true;
}

void CsvRecorder::appendHeader(int64_t utcMs, uint8_t chosen, const Calibration& calibration) {
    recorded_ = chosen;
    lastChosen_ = chosen;
    lastCalibration_ = calibration;
    pending_ += "# currentsense " CURRENTSENSE_VERSION "\n# link: ";
    pending_ += info_.link;
    pending_ += "\n# started: ";
    appendUtc(pending_, utcMs);
    pending_ += '\n';
    appendGainLine(pending_, calibration.gain);
    for (std::size_t i = 0; i < calibration.currentFactor.size(); ++i) appendCircuitLine(pending_, calibration, i);
    pending_ += "time_utc,elapsed_s";
    for (int circuit = 1; circuit <= measure::kCircuitCount; ++circuit) {
        if (!isChosen(chosen, circuit)) continue;
        const char n = static_cast<char>('0' + circuit);
        pending_ += ",I";
        pending_ += n;
        pending_ += "_A,V";
        pending_ += n;
        pending_ += "_V";
    }
    pending_ += '\n';
}

void CsvRecorder::appendChoiceNote(int64_t utcMs, uint8_t chosen) {
    pending_ += "# circuits chosen from ";
    appendUtc(pending_, utcMs);
    pending_ += ": ";
    pending_ += circuitList(chosen);
    pending_ += " (recorded: ";
    pending_ += circuitList(recorded_);
    pending_ += "; fields of recorded circuits not chosen are empty)\n";
}

void CsvRecorder::appendCalibrationNote(int64_t utcMs, const Calibration& calibration) {
    pending_ += "# calibration changed from ";
    appendUtc(pending_, utcMs);
    pending_ += '\n';
    if (calibration.gain != lastCalibration_.gain) appendGainLine(pending_, calibration.gain);
    for (std::size_t i = 0; i < calibration.currentFactor.size(); ++i) {
        if (circuitDiffers(calibration, lastCalibration_, i)) appendCircuitLine(pending_, calibration, i);
    }
}

void CsvRecorder::hold() {
    if (held_ || failed_ || fd_ < 0) return;
    held_ = true;
    heldRows_ = 0;
    pending_.clear();
}

bool CsvRecorder::release() {
    if (!held_) return !failed_;
    held_ = false;
    if (pending_.empty()) return true;
    // Until the write is done they are not in the file: a failure names the
    // rows before them.
    rows_ -= heldRows_;
    if (!commit()) return false;
    rows_ += heldRows_;
    heldRows_ = 0;
    return true;
}

// The text of one row or note starts: after what is held, or afresh.
void CsvRecorder::beginText() {
    if (!held_) pending_.clear();
}

// It is complete: held, or handed over now.
bool CsvRecorder::endText() { return held_ || commit(); }

// Hands the pending text to the operating system in full, or fails.
bool CsvRecorder::commit() {
    if (regularFile_) {
        // A file whose last name is gone (deleted, or its folder removed)
        // would take rows that nobody can ever read.
        struct stat st {};
        if (::fstat(fd_, &st) == 0) {
            if (st.st_nlink == 0) return fail("the file was deleted");
            // Appended text lands at the end, wherever another program has
            // cut the file to.
            rowStart_ = appending_ ? static_cast<uint64_t>(st.st_size) : committed_;
        }
    }
    std::size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? systemMessage(errno) : "nothing could be written");
        done += static_cast<std::size_t>(n);
    }
    committed_ += pending_.size();
    return true;
}

// Back to where the failed text began, and never beyond the file's end: a
// file made longer would gain a hole of NUL bytes.
bool CsvRecorder::cutBack() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    if (static_cast<uint64_t>(st.st_size) <= rowStart_) return true;
    return ::ftruncate(fd_, static_cast<off_t>(rowStart_)) == 0;
}

bool CsvRecorder::fail(const std::string& what) {
    failed_ = true;
    // Cut a half-written row away; a pipe cannot be cut, its reader sees
    // the broken line end the stream.
    const bool cut = !regularFile_ || cutBack();
    error_ = "Recording to " + name_ + " stopped: " + what + ". It holds " + std::to_string(rows_) +
             (rows_ == 1 ? " whole row" : " whole rows") +
             (cut ? std::string(".")
                  : "; a half-written row at its end could not be cut away (" + systemMessage(errno) + ").");
    close();
    return false;
}

}  // namespace record
