#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "measure/circuits.h"
#include "record/calibration.h"
#include "record/cycle.h"
#include "record/file_place.h"
#include "record/history.h"
#include "record/run_event.h"

namespace record {

// What the header block says besides the calibration: how the board is
// reached ("usb", "serial /dev/ttyUSB0", "simulated").
struct RecordingInfo {
    std::string link;
};

// A recording in CSV: UTF-8, "\n" line ends, the point as decimal separator
// whatever the locale.
//
//   # currentsense 0.1.0
//   # link: simulated
//   # started: 2026-12-13T11:40:01.423Z
//   # Gain: 10
//   # circuit 1: currentFactor=2 voltageFactor=25.87 currentOffset=0 voltageOffset=0
//   ... (circuits 2 to 6)
//   time_utc,elapsed_s,I1_A,V1_V,I6_A,V6_V
//   2026-12-13T11:40:01.423Z,0.000,0.1234,12.01,0.5,3.3
//
// The recording starts with its first row: that row's cycle fixes the
// header's start time and calibration, and its chosen circuits are the
// recorded columns. elapsed_s counts from it (on the steady clock for
// cycles, from the UTC times for exported samples), or from the first row of
// the recording a file continues (see continueElapsedOf).
//
// Later cycles keep those columns. Where a cycle's choice differs (a RESET
// and a new choice during the recording) a "#" line says so before its row;
// recorded circuits it did not choose get empty fields and circuits it chose
// anew are not recorded. A "#" line likewise goes before the first row
// computed with a changed calibration or Gain, listing what changed.
//
// A value that is missing in its cycle (the reply it is computed from failed)
// is an empty field. Stops and starts of acquisition after the first row are
// "#" lines of their own ("# paused 2026-12-13T11:41:00.000Z", "# started
// ...", "# new run ..."): no trapezoid of charge or energy spans one.
//
// A file is opened for appending, so another program cutting it short (log
// rotation by copy and truncate) leaves no hole of NUL bytes before the next
// row. A file this recorder created and never wrote a row to is removed when
// the recording ends.
//
// Each row goes to the operating system with one write(2) as it is made
// (together with the "#" lines of its cycle while held, see hold()): nothing
// is held back in a buffer of the program beyond the step that made it. A write that fails (disk
// full, file deleted, ...) ends the recording: a file is cut back to its
// last whole row, error() says what happened, and every later add() returns
// false without writing.
class CsvRecorder {
public:
    // Creates `path`; an existing file is refused unless `existing` says
    // Replace (created exclusively, so no other file can slip in between a
    // check and the open). "-" is standard output. Null with `error` set
    // when it cannot be opened.
    static std::unique_ptr<CsvRecorder> create(const std::string& path, const RecordingInfo& info,
                                               ExistingFile existing, std::string& error);
    // The same for `name` in `place`, which also removes the file again when
    // no row reaches it.
    static std::unique_ptr<CsvRecorder> create(std::shared_ptr<const FilePlace> place, const std::string& name,
                                               const RecordingInfo& info, ExistingFile existing, std::string& error);
    // Writes to a descriptor the caller opened and keeps: it is not closed.
    static std::unique_ptr<CsvRecorder> onDescriptor(int fd, std::string name, const RecordingInfo& info);

    ~CsvRecorder();
    CsvRecorder(const CsvRecorder&) = delete;
    CsvRecorder& operator=(const CsvRecorder&) = delete;

    bool add(const Cycle& cycle);
    // The elapsed_s of this file's cycles go on counting from the first row
    // of `earlier` (the file of the same recording before this one), so that
    // each row's elapsed_s is the time since the recording began.
    void continueElapsedOf(const CsvRecorder& earlier);
    // A sample taken from history (export of a span) with the calibration
    // the caller knows was in force; samples carry none of their own.
    bool add(const Sample& sample, const Calibration& calibration);
    // A "#" line for a stop or start of acquisition; nothing before the first
    // row (the header says when the recording started).
    bool addRunEvent(RunEvent event, std::chrono::system_clock::time_point when);
    bool addRunEvent(RunEvent event, int64_t utcMs);

    // Whether `path` names the file this recorder writes (the same device and
    // inode, however it is spelt: a link or another relative form).
    bool isFile(const std::string& path) const;

    // A "#" line with `text` after the rows so far (an alarm, say). Nothing
    // before the first row: the header block comes first.
    bool addNote(const std::string& text);

    // From hold() to release(), rows and "#" lines gather and go to the
    // operating system together with one write(2), in the order they came:
    // a note made in the same step as a row costs that step no write of its
    // own, and sits right after the row. What is held counts as written
    // (rows(), a note after a first row); a failing release() ends the
    // recording as a failing row does, the file cut back to before all of
    // it. close() releases first.
    void hold();
    bool release();

    // Ends the recording: an owned file is closed, and add() writes nothing
    // more. The figures stay.
    void close();

    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    const std::string& name() const { return name_; }
    uint64_t rows() const { return rows_; }
    uint64_t bytes() const { return committed_; }
    // elapsed_s of the last row written.
    double elapsedSeconds() const { return elapsed_; }

private:
    using Values = std::array<float, measure::kCircuitCount>;
    struct Row {
        int64_t utcMs = 0;
        double elapsed = 0;
        uint8_t chosen = 0;
        uint8_t currentMissing = 0;  // bit n-1: circuit n
        uint8_t voltageMissing = 0;
        Values current{};
        Values voltage{};
    };

    CsvRecorder(int fd, bool owned, bool created, std::string name, RecordingInfo info);
    bool addRow(const Row& row, const Calibration& calibration);
    void removeIfEmpty();
    void appendHeader(int64_t utcMs, uint8_t chosen, const Calibration& calibration);
    void appendChoiceNote(int64_t utcMs, uint8_t chosen);
    void appendCalibrationNote(int64_t utcMs, const Calibration& calibration);
    void beginText();
    bool endText();
    bool commit();
    bool cutBack();
    bool fail(const std::string& what);

    int fd_;
    bool owned_;
    bool created_;  // by this recorder, under name_
    bool regularFile_ = false;
    bool appending_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    uint64_t rowStart_ = 0;  // where the text being committed begins in the file
    std::string name_;
    std::shared_ptr<const FilePlace> place_;  // where a created file is removed again
    std::string placeName_;                   // its name there
    RecordingInfo info_;
    std::string pending_;  // the text of one row and its notes, reused
    bool held_ = false;
    uint64_t heldRows_ = 0;  // in pending_, counted in rows_ already
    uint64_t committed_ = 0;
    uint64_t rows_ = 0;
    double elapsed_ = 0;
    uint8_t recorded_ = 0;  // the columns, fixed by the first row
    uint8_t lastChosen_ = 0;
    Calibration lastCalibration_;
    std::chrono::steady_clock::time_point steadyOrigin_{};
    bool originCarried_ = false;
    int64_t utcOriginMs_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace record
