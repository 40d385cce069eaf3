#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "measure/circuits.h"
#include "record/calibration.h"
#include "record/cycle.h"

namespace lookback {

// One file of a recording, as its header describes it.
struct RecordingFile {
    std::string path;
    std::string version;  // of the program that wrote it
    std::string link;     // "usb", "serial /dev/ttyUSB0", "simulated"
    int64_t startedMs = 0;
    record::Calibration calibration;  // in force at its first row
    uint8_t recorded = 0;             // bit n-1: circuit n has columns
    std::size_t firstRow = 0;         // its first row among the recording's
    std::string continuedIn;          // the next file of a rotating recording, as named there
    // A pause, start or new run line follows its last row: the next file,
    // even one it continues in, begins a new stretch.
    bool endsInRunChange = false;
    // What its rows' elapsed_s add to, to be seconds since the recording's
    // start: a continued file counts on from the file before it, a file
    // that counts from 0 again from its own start.
    double secondsBase = 0;
};

// A "#" line among the rows.
struct Mark {
    enum class Kind { Paused, Started, NewRun, Alarm, CalibrationChanged, CircuitsChosen, ContinuedIn, Note };
    Kind kind = Kind::Note;
    std::size_t beforeRow = 0;
    std::string text;  // without the "# "
};

// A recording read back, kept by column: what a million rows need and not a
// byte per row more (no strings, no per-row objects).
struct Recording {
    std::vector<RecordingFile> files;
    std::vector<Mark> marks;
    // The calibration in force from a row on, at the first row of each file
    // and after each "# calibration changed" line.
    std::vector<std::pair<std::size_t, record::Calibration>> calibrations;

    // One entry per row.
    std::vector<double> seconds;    // since the first file's start: elapsed_s in the first file
    std::vector<int64_t> utcMs;     // time_utc
    std::vector<uint8_t> chosen;    // bit n-1: circuit n was chosen in the row's cycle
    std::vector<uint16_t> missing;  // bit 2(n-1): circuit n's current empty; bit 2(n-1)+1: its voltage
    // A new stretch begins after a pause, a new run and a gap between files:
    // nothing is integrated or drawn across one.
    std::vector<uint32_t> stretch;
    // Index n-1: circuit n; empty for a circuit no file records.
    std::array<std::vector<float>, measure::kCircuitCount> current;
    std::array<std::vector<float>, measure::kCircuitCount> voltage;

    std::size_t rows() const { return seconds.size(); }
    // Bit n-1: circuit n has columns in some file.
    uint8_t circuits() const;
    // A row as the cycle it was recorded from: the loads, whether each is
    // missing, its stretch and its time. All runs count as one, so that
    // statistics over a range cross run changes as they cross pauses.
    record::Cycle cycle(std::size_t row) const;
    // The same into a cycle filled before from another row of this
    // recording: only what differs from row to row is set.
    void fillCycle(std::size_t row, record::Cycle& cycle) const;
    // The calibration the row's values were computed with.
    const record::Calibration& calibrationAt(std::size_t row) const;
    // What the rows take in memory (capacity included).
    std::size_t bytesHeld() const;
};

}  // namespace lookback
