/*
 * Turns one or more recording files into one Recording. A FileParser per file holds that file's
 * parsing state and appends its rows to the recording's shared columns. read() makes two passes:
 * the first reads each file only up to its column line, to learn its start time and size. The
 * files are then ordered by start, and each in turn is attached to the recording and read on from
 * where its header ended. readFile() feeds whole lines from the parser's byte offset and keeps a
 * partial last line for readAppended(); readText() feeds lines from memory instead.
 */
#include "lookback/recording_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "lookback/recording_header.h"
#include "record/csv_reader.h"
#include "record/csv_text.h"

namespace lookback {
namespace {

// Large enough that a read costs little per row, small enough to stay far
// below any file's size in memory.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// The part after the last '/', so a "continued in" name and a path compare by file name alone.
std::string_view baseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// One file: its header first, then its rows into the recording.
class RecordingReader::FileParser {
public:
    explicit FileParser(std::string path) { file_.path = std::move(path); }

    const RecordingFile& file() const { return file_; }
    // columnCount_ is set only by the column line, where it is at least 2, so a non-zero value
    // marks the header's end.
    bool headerDone() const { return columnCount_ != 0; }
    const std::string& error() const { return error_; }
    uint64_t offset = 0;  // the bytes of whole lines read so far
    uint64_t size = 0;    // of the file when last looked at

    // Takes its place in `recording`, after the files before it.
    void attach(Recording& recording) {
        // The header's bytes are kept as rowsStart_ so reserveForRest() can measure the rows'
        // bytes alone. The file is pushed as a copy, so later changes go through
        // recording.files[fileIndex_], not through file_.
        recording_ = &recording;
        fileIndex_ = recording.files.size();
        file_.firstRow = recording.rows();
        rowsStart_ = offset;
        recording.files.push_back(file_);
        // The header's calibration holds from this file's first row.
        recording.calibrations.emplace_back(recording.rows(), file_.calibration);
        for (int n = 1; n <= measure::kCircuitCount; ++n) {
            const auto i = static_cast<std::size_t>(n - 1);
            // Only a recorded circuit with no values yet is padded, with zeros for each earlier
            // row, so its columns match seconds in length.
            if (((file_.recorded >> i) & 1U) == 0 || !recording.current[i].empty()) continue;
            // A circuit that earlier files did not record: not chosen in their rows.
            recording.current[i].resize(recording.rows());
            recording.voltage[i].resize(recording.rows());
        }
        // A file joins the previous one without a gap only when that file names it in "continued
        // in" and did not end on a pause, start or new run; otherwise its first row opens a new
        // stretch.
        const bool continues = fileIndex_ > 0 && !recording.files[fileIndex_ - 1].endsInRunChange &&
                               !recording.files[fileIndex_ - 1].continuedIn.empty() &&
                               baseName(recording.files[fileIndex_ - 1].continuedIn) == baseName(file_.path);
        breakBefore_ = !continues;
        // The file's start relative to the first file's start, in seconds. A file started 90.5 s
        // after the first gets 90.5, which is added to its elapsed_s unless baseOfFirstRow()
        // chooses otherwise.
        base_ =
            recording.files.empty() ? 0 : static_cast<double>(file_.startedMs - recording.files[0].startedMs) / 1000;
    }

    // One whole line without its line end.
    bool line(std::string_view text) {
        // Every line is counted, header included, so messages name the file's own line.
        ++lineNumber_;
        if (!headerDone()) return headerLine(text);
        if (!text.empty() && text.front() == '#') return note(commentText(text));
        return row(text);
    }

private:
    static std::string_view commentText(std::string_view line) {
        line.remove_prefix(1);
        if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        return line;
    }

    bool fail(std::size_t column, const std::string& what) {
        error_ = file_.path + ':' + std::to_string(lineNumber_) + ": ";
        // Column 0 stands for the whole line and is left out of the message.
        if (column > 0) error_ += "column " + std::to_string(column) + ": ";
        error_ += what;
        return false;
    }

    bool headerLine(std::string_view text) {
        if (lineNumber_ == 1 && text.rfind("# currentsense ", 0) != 0) {
            return fail(0, "not a recording of this program: it does not begin with '# currentsense VERSION'");
        }
        // The first line without '#' ends the header and must be the column line.
        if (text.empty() || text.front() != '#') return columnLine(text);
        const std::string_view line = commentText(text);
        if (lineNumber_ == 1) {
            // The version follows "currentsense ", which is 13 characters.
            file_.version = std::string(line.substr(13));
        } else if (const auto link = headerValue(line, "link")) {
            file_.link = std::string(*link);
        } else if (const auto started = headerValue(line, "started")) {
            const std::optional<int64_t> ms = record::parseUtc(*started);
            if (!ms) return fail(0, "the start time is not of the form 2026-12-13T11:40:01.423Z");
            file_.startedMs = *ms;
            haveStart_ = true;
        } else if (isCalibrationLine(line) && !applyCalibrationLine(line, file_.calibration)) {
            return fail(0, "the calibration line does not read");
        }
        // Header lines with other keys are passed over.
        return true;
    }

    bool columnLine(std::string_view text) {
        const std::optional<uint8_t> recorded = recordedCircuits(text);
        if (!recorded) {
            return fail(0, "the column line is not time_utc,elapsed_s and a current and a voltage column per circuit");
        }
        // The start is needed before the columns, because read() orders files by it and attach()
        // derives the seconds base from it.
        if (!haveStart_) return fail(0, "the header has no '# started:' line");
        file_.recorded = *recorded;
        // Until a "circuits chosen" note, every recorded circuit counts as chosen.
        chosen_ = *recorded;
        // The time columns take 18 characters and each circuit's pair takes 10, so 5 per column.
        // Two circuits, 38 characters, give 2 + 20/5 = 6 columns.
        columnCount_ = text.size() == 18 ? 2 : 2 + static_cast<std::size_t>((text.size() - 18) / 5);
        for (int n = 1; n <= measure::kCircuitCount; ++n) {
            // Maps pairs and circuits both ways. With circuits 1 and 3 recorded, pair 0 is circuit
            // index 0, pair 1 is circuit index 2, and valueOfCircuit_ holds 0 and 2 for them.
            if (((*recorded >> (n - 1)) & 1U) != 0) {
                circuitOfValue_[valueCount_ / 2] = n - 1;
                valueOfCircuit_[static_cast<std::size_t>(n - 1)] = static_cast<int>(valueCount_);
                valueCount_ += 2;
            }
        }
        return true;
    }

    bool note(std::string_view text) {
        Recording& r = *recording_;
        // The lines that follow "# calibration changed from" belong to it.
        if (inCalibration_ && isCalibrationLine(text)) {
            // Such a line edits calibration_ and becomes no mark; calibrationChanged_ holds until
            // the next row takes the edit.
            if (!applyCalibrationLine(text, calibration_)) return fail(0, "the calibration line does not read");
            calibrationChanged_ = true;
            return true;
        }
        inCalibration_ = false;
        const Mark::Kind kind = markKind(text);
        switch (kind) {
            case Mark::Kind::Paused:
            case Mark::Kind::Started:
            case Mark::Kind::NewRun:
                // The next row opens a new stretch. endsInRunChange stays set until a row follows,
                // and attach() uses it to decide whether the next file may continue this one.
                breakBefore_ = true;
                r.files[fileIndex_].endsInRunChange = true;
                break;
            case Mark::Kind::CalibrationChanged:
                // The first change since the last row starts from that row's calibration, so
                // fields not named keep their values; a further change before any row builds on
                // the edits so far.
                if (!calibrationChanged_) calibration_ = r.calibrationAt(r.rows() == 0 ? 0 : r.rows() - 1);
                inCalibration_ = true;
                break;
            case Mark::Kind::CircuitsChosen: {
                const std::optional<uint8_t> chosen = chosenCircuits(text);
                if (!chosen) return fail(0, "the list of chosen circuits does not read");
                // Circuits that the file has no columns for are dropped from the choice.
                chosen_ = static_cast<uint8_t>(*chosen & file_.recorded);
                break;
            }
            case Mark::Kind::ContinuedIn:
                r.files[fileIndex_].continuedIn = std::string(text.substr(13));
                break;
            case Mark::Kind::Alarm:
            case Mark::Kind::Note:
                break;
        }
        // Each note, including a calibration change's first line, is marked at the index the next
        // row will take.
        r.marks.push_back({kind, r.rows(), std::string(text)});
        return true;
    }

    bool row(std::string_view text) {
        if (!record::readRowFields(text, columnCount_, fields_, problem_)) return fail(problem_.column, problem_.what);
        const double elapsed = fields_.elapsedSeconds;
        Recording& r = *recording_;
        // The 1-based character position where elapsed_s begins, after the time's text and its
        // comma.
        const std::size_t elapsedColumn = fields_.time.size() + 2;
        // Within a file, elapsed_s may repeat but may not fall.
        if (haveRow_ && elapsed < lastElapsed_) {
            return fail(elapsedColumn, "the time goes backwards (elapsed_s " + std::to_string(elapsed) + " after " +
                                           std::to_string(lastElapsed_) + ")");
        }
        if (!haveRow_) base_ = baseOfFirstRow(r, elapsed);
        const double seconds = base_ + elapsed;
        // A later file's first row may not lie before the recording's last row.
        if (!haveRow_ && r.rows() > 0 && seconds < r.seconds.back()) {
            return fail(1, "the file starts before the end of " + r.files[fileIndex_ - 1].path);
        }
        // A calibration edited in notes since the last row takes effect from this row.
        if (calibrationChanged_) r.calibrations.emplace_back(r.rows(), calibration_);
        inCalibration_ = calibrationChanged_ = false;
        // Grows all columns together, and only when seconds is full.
        if (r.seconds.size() == r.seconds.capacity()) reserveForRest(r);
        // The recording's first row is stretch 0. A break since the previous row advances the
        // stretch by one, however many run changes came in between.
        const uint32_t stretch = r.stretch.empty() ? 0 : r.stretch.back() + (breakBefore_ ? 1 : 0);
        breakBefore_ = false;
        r.seconds.push_back(seconds);
        r.utcMs.push_back(fields_.utcMs);
        r.chosen.push_back(chosen_);
        r.stretch.push_back(stretch);
        r.missing.push_back(fields_.empty == 0 ? 0 : missingOf(fields_.empty));
        for (std::size_t i = 0; i < r.current.size(); ++i) {
            // A circuit missing from this file gets zeros only when an earlier file gave it
            // values, so every non-empty column matches the row count; circuits never recorded
            // stay empty.
            if (const int v = valueOfCircuit_[i]; v >= 0) {
                r.current[i].push_back(fields_.values[static_cast<std::size_t>(v)]);
                r.voltage[i].push_back(fields_.values[static_cast<std::size_t>(v) + 1]);
            } else if (!r.current[i].empty()) {
                // A circuit of an earlier file that this one does not record.
                r.current[i].push_back(0);
                r.voltage[i].push_back(0);
            }
        }
        haveRow_ = true;
        // A row after a run change means the file no longer ends on one.
        r.files[fileIndex_].endsInRunChange = false;
        lastElapsed_ = elapsed;
        ++rowsInFile_;
        return true;
    }

    // The row's empty fields (bit v: value column v) as Recording::missing
    // has them (by circuit).
    uint16_t missingOf(uint16_t empty) const {
        // Bit v of `empty` is value column v: even bits are currents and odd bits voltages of pair
        // v/2. It moves to bit 2*circuit + v%2. With circuits 1 and 3, empty bit 3 becomes bit 5.
        uint16_t missing = 0;
        for (std::size_t v = 0; v < valueCount_; ++v) {
            if (((empty >> v) & 1U) != 0)
                missing = static_cast<uint16_t>(missing | (1U << (2U * circuitOfValue_[v / 2] + v % 2)));
        }
        return missing;
    }

    // A file that continues the one before may count elapsed_s on from it
    // (the recorder carries the recording's elapsed time across its files)
    // or from 0 (older recordings): its first row tells which.
    double baseOfFirstRow(Recording& r, double elapsed) {
        double base = base_;
        // Only a continuing file is tested: if its first elapsed_s exceeds the previous file's
        // last elapsed_s, it counts on and takes that file's base. Example: previous base 0 and
        // last row at 3600 s. A first elapsed_s of 3601 keeps base 0; 0.5 keeps the start-time
        // base, say 3600.2, giving 3600.7.
        if (!breakBefore_ && r.rows() > 0) {
            const RecordingFile& before = r.files[fileIndex_ - 1];
            if (elapsed > r.seconds.back() - before.secondsBase) base = before.secondsBase;
        }
        r.files[fileIndex_].secondsBase = base;
        return base;
    }

    // Room for the rows the rest of the file holds, judged by the length of
    // its rows so far: one growth in place of many, and no more than needed.
    void reserveForRest(Recording& r) {
        // Until a few rows tell their length, room for a few only.
        const uint64_t read = offset > rowsStart_ ? offset - rowsStart_ : 0;
        // The bytes left divided by the average row length so far estimate the rows to come: 100
        // rows in 5000 bytes with 1,000,000 bytes left give 20,000 rows. With no rows yet the
        // estimate is 0.
        const uint64_t rest = rowsInFile_ == 0 || read == 0 || size <= offset
                                  ? 0
                                  : (size - offset) / std::max<uint64_t>(read / rowsInFile_, 1);
        // A sixteenth more, plus 1024: an estimate of 20,000 rows asks for 22,274 beyond the
        // present count.
        const std::size_t want = r.rows() + static_cast<std::size_t>(rest + rest / 16) + 1024;
        r.seconds.reserve(want);
        r.utcMs.reserve(want);
        r.chosen.reserve(want);
        r.missing.reserve(want);
        r.stretch.reserve(want);
        for (std::size_t i = 0; i < r.current.size(); ++i) {
            // Only circuits that already have values, or that this file records, get room.
            if (r.current[i].empty() && ((file_.recorded >> i) & 1U) == 0) continue;
            r.current[i].reserve(want);
            r.voltage[i].reserve(want);
        }
    }

    RecordingFile file_;
    Recording* recording_ = nullptr;
    std::size_t fileIndex_ = 0;
    std::string error_;
    uint64_t lineNumber_ = 0;
    bool haveStart_ = false;
    std::size_t columnCount_ = 0;
    std::size_t valueCount_ = 0;
    std::array<int, measure::kCircuitCount> circuitOfValue_{};  // per value pair: the circuit's index
    // Per circuit: the index of its current among the values, -1 where it has no columns.
    std::array<int, measure::kCircuitCount> valueOfCircuit_{-1, -1, -1, -1, -1, -1};
    // The circuits chosen for the rows that follow, always a subset of file_.recorded.
    uint8_t chosen_ = 0;
    double base_ = 0;
    // True at first, so a file's first row opens a new stretch unless attach() finds that the file
    // continues the one before.
    bool breakBefore_ = true;
    bool haveRow_ = false;
    double lastElapsed_ = 0;
    uint64_t rowsStart_ = 0;
    uint64_t rowsInFile_ = 0;
    bool inCalibration_ = false;
    bool calibrationChanged_ = false;
    record::Calibration calibration_;
    record::RowFields fields_;
    record::RowProblem problem_;
};

RecordingReader::RecordingReader() = default;
RecordingReader::~RecordingReader() = default;

bool RecordingReader::fail(const std::string& message) {
    error_ = message;
    return false;
}

bool RecordingReader::read(const std::vector<std::string>& paths, const Progress& progress) {
    // Each call starts the recording afresh.
    recording_ = Recording{};
    parsers_.clear();
    error_.clear();
    cancelled_ = false;
    if (paths.empty()) return fail("no file to read");
    uint64_t total = 0;
    for (const std::string& path : paths) {
        auto parser = std::make_unique<FileParser>(path);
        // First pass, header only and without progress, to learn each file's start and size; any
        // file that fails ends the whole read.
        if (!readFile(*parser, 0, 0, {})) return false;
        total += parser->size;
        parsers_.push_back(std::move(parser));
    }
    // The sort is stable, so files with the same start keep the order they were given in.
    std::stable_sort(parsers_.begin(), parsers_.end(),
                     [](const auto& a, const auto& b) { return a->file().startedMs < b->file().startedMs; });
    uint64_t done = 0;
    for (const auto& parser : parsers_) {
        // Second pass: each file is attached after those before it, then read on from where its
        // header ended.
        parser->attach(recording_);
        if (!readFile(*parser, done, total, progress)) return false;
        done += parser->size;
    }
    return true;
}

bool RecordingReader::readAppended() {
    if (parsers_.empty()) return fail("nothing was read yet");
    FileParser& last = *parsers_.back();
    // Only the last file in start order is read on, from the byte after its last whole line.
    return readFile(last, 0, 0, {});
}

bool RecordingReader::readText(std::string_view text, const std::string& name) {
    recording_ = Recording{};
    parsers_.clear();
    error_.clear();
    cancelled_ = false;
    auto parser = std::make_unique<FileParser>(name);
    // The whole text counts as the file's size for reserveForRest().
    parser->size = text.size();
    std::size_t start = 0;
    bool attached = false;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) break;  // a line still being written
        if (!parser->line(text.substr(start, end - start))) return fail(parser->error());
        start = end + 1;
        parser->offset = start;
        // Attached right after the column line, before any row or note writes into the recording.
        if (!attached && parser->headerDone()) {
            parser->attach(recording_);
            attached = true;
        }
    }
    if (!attached) return fail(name + ": no column line: not a recording");
    parsers_.push_back(std::move(parser));
    return true;
}

// Whole lines from the parser's offset to the file's end. Before the parser
// is attached, only up to its column line.
bool RecordingReader::readFile(FileParser& parser, uint64_t doneBefore, uint64_t total, const Progress& progress) {
    const std::string& path = parser.file().path;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(path + ": " + std::generic_category().message(errno));
    struct stat st {};
    // Only a regular file is read; a directory or a device is refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(path + ": not a file");
    }
    parser.size = static_cast<uint64_t>(st.st_size);
    const bool headerOnly = !parser.headerDone();
    const uint64_t rest = parser.size > parser.offset ? parser.size - parser.offset : 0;
    // With one byte to spare, the bytes present when the file was measured can never fill the
    // buffer, so a full buffer means the file grew or a line has no end. With nothing left, the
    // buffer still has one byte.
    std::vector<char> buffer(static_cast<std::size_t>(std::min<uint64_t>(kBlockBytes, rest + 1)));
    std::size_t kept = 0;
    bool ok = true;
    while (ok) {
        const ssize_t n =
            ::pread(fd, buffer.data() + kept, buffer.size() - kept, static_cast<off_t>(parser.offset + kept));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = fail(path + ": " + std::generic_category().message(errno));
            break;
        }
        // At the end of the file, a partial last line stays outside offset for readAppended().
        if (n == 0) break;
        const std::size_t filled = kept + static_cast<std::size_t>(n);
        std::size_t start = 0;
        while (const void* found = std::memchr(buffer.data() + start, '\n', filled - start)) {
            const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data());
            if (!parser.line(std::string_view(buffer.data() + start, end - start))) {
                ok = fail(parser.error());
                break;
            }
            start = end + 1;
            // Stops right after the column line, so offset marks the first row.
            if (headerOnly && parser.headerDone()) break;
        }
        parser.offset += start;
        kept = filled - start;
        if (!ok || (headerOnly && parser.headerDone())) break;
        // The unfinished line moves to the front for the next read to complete.
        std::memmove(buffer.data(), buffer.data() + start, kept);
        if (kept == buffer.size()) {
            // The file grew since it was measured, or a line does not end.
            if (buffer.size() >= kBlockBytes) {
                ok = fail(path + ": a line longer than " + std::to_string(kBlockBytes) + " bytes: not a recording");
                break;
            }
            buffer.resize(kBlockBytes);
        }
        // Progress is asked after each block, in bytes counted across all files; false records a
        // cancel.
        if (progress && !progress(doneBefore + parser.offset, total)) {
            cancelled_ = true;
            ok = fail("cancelled");
        }
    }
    ::close(fd);
    // A header-only read that ends without a column line fails; a file with nothing read is
    // reported as empty.
    if (ok && headerOnly && !parser.headerDone()) {
        return fail(path + (parser.offset == 0 && kept == 0 ? ": empty: not a recording"
                                                            : ": no column line: not a recording"));
    }
    return ok;
}

}  // namespace lookback
