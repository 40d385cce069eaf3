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
    if (path.empty()) {
        error = "No file name given for the recording.";
        return nullptr;
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (existing == ExistingFile::Replace ? O_TRUNC : O_EXCL);
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int e = errno;
        error = e == EEXIST ? "Cannot record to " + path + ": the file already exists."
                            : "Cannot record to " + path + ": " + systemMessage(e) + ".";
        return nullptr;
    }
    return std::unique_ptr<CsvRecorder>(new CsvRecorder(fd, true, path, info));
}

std::unique_ptr<CsvRecorder> CsvRecorder::onDescriptor(int fd, std::string name, const RecordingInfo& info) {
    return std::unique_ptr<CsvRecorder>(new CsvRecorder(fd, false, std::move(name), info));
}

CsvRecorder::CsvRecorder(int fd, bool owned, std::string name, RecordingInfo info)
    : fd_(fd), owned_(owned), name_(std::move(name)), info_(std::move(info)) {
    struct stat st {};
    regularFile_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    // A descriptor handed over may already hold text (stdout redirected with >>).
    if (regularFile_ && !owned_) {
        const off_t at = ::lseek(fd_, 0, SEEK_CUR);
        if (at > 0) committed_ = static_cast<uint64_t>(at);
    }
    pending_.reserve(1024);
}

CsvRecorder::~CsvRecorder() { close(); }

void CsvRecorder::close() {
    if (owned_ && fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool CsvRecorder::add(const Cycle& cycle) {
    if (failed_ || fd_ < 0) return false;
    if (rows_ == 0) steadyOrigin_ = cycle.steady;
    Values current{};
    Values voltage{};
    for (std::size_t i = 0; i < current.size(); ++i) {
        current[i] = cycle.loads[i].current;
        voltage[i] = cycle.loads[i].voltage;
    }
    const double elapsed = std::chrono::duration<double>(cycle.steady - steadyOrigin_).count();
    return addRow(utcMilliseconds(cycle.utc), elapsed, cycle.chosen, current, voltage, cycle.calibration);
}

bool CsvRecorder::add(const Sample& sample, const Calibration& calibration) {
    if (failed_ || fd_ < 0) return false;
    const int64_t utcMs = utcMilliseconds(sample.utcSeconds);
    if (rows_ == 0) utcOriginMs_ = utcMs;
    const double elapsed = static_cast<double>(utcMs - utcOriginMs_) / 1000.0;
    return addRow(utcMs, elapsed, sample.chosen, sample.current, sample.voltage, calibration);
}

bool CsvRecorder::addNote(const std::string& text) {
    if (failed_ || fd_ < 0 || rows_ == 0) return false;
    pending_.clear();
    pending_ += "# ";
    for (char c : text) pending_ += c == '\n' || c == '\r' ? ' ' : c;
    pending_ += '\n';
    return commit();
}

bool CsvRecorder::addRow(int64_t utcMs, double elapsed, uint8_t chosen, const Values& current, const Values& voltage,
                         const Calibration& calibration) {
    pending_.clear();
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
    appendSeconds(pending_, elapsed);
    for (int circuit = 1; circuit <= measure::kCircuitCount; ++circuit) {
        if (!isChosen(recorded_, circuit)) continue;
        pending_ += ',';
        if (isChosen(chosen, circuit)) {
            const auto i = static_cast<std::size_t>(circuit - 1);
            appendSingle(pending_, current[i]);
            pending_ += ',';
            appendSingle(pending_, voltage[i]);
        } else {
            pending_ += ',';
        }
    }
    pending_ += '\n';
    if (!commit()) return false;
    ++rows_;
    elapsed_ = elapsed;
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

// Hands the pending text to the operating system in full, or fails.
bool CsvRecorder::commit() {
    if (regularFile_) {
        // A file whose last name is gone (deleted, or its folder removed)
        // would take rows that nobody can ever read.
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && st.st_nlink == 0) return fail("the file was deleted");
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

bool CsvRecorder::fail(const std::string& what) {
    failed_ = true;
    // Cut a half-written row away; a pipe cannot be cut, its reader sees
    // the broken line end the stream.
    const bool cut = !regularFile_ || ::ftruncate(fd_, static_cast<off_t>(committed_)) == 0;
    error_ = "Recording to " + name_ + " stopped: " + what + ". It holds " + std::to_string(rows_) +
             (rows_ == 1 ? " whole row" : " whole rows") +
             (cut ? std::string(".")
                  : "; a half-written row at its end could not be cut away (" + systemMessage(errno) + ").");
    close();
    return false;
}

}  // namespace record
