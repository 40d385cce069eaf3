#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "measure/circuits.h"

namespace record {

// The most value columns a recording has: current and voltage of six circuits.
constexpr std::size_t kMaxValueColumns = 2 * static_cast<std::size_t>(measure::kCircuitCount);

// One row read in place: nothing is allocated, so a reader of millions of
// rows pays only for what it keeps of them.
struct RowFields {
    std::string_view time;  // time_utc as written
    int64_t utcMs = 0;
    double elapsedSeconds = 0;
    std::array<float, kMaxValueColumns> values{};  // one per column after elapsed_s
    uint16_t empty = 0;                            // bit i: values[i] was an empty field
};

// Why a row could not be read, and the character (from 1) where the field at
// fault begins.
struct RowProblem {
    std::size_t column = 0;
    std::string what;
};

// One row of `columnCount` fields (at most 2 + kMaxValueColumns), without its
// line end: the time of the form 2026-12-13T11:40:01.423Z, elapsed_s and each
// value a number read whole, or a value empty.
bool readRowFields(std::string_view line, std::size_t columnCount, RowFields& row, RowProblem& problem);

// A recording read back from its CSV text (the form CsvRecorder writes).
struct Recording {
    struct Row {
        std::string time;       // time_utc as written
        double elapsedSeconds;  // elapsed_s
        // One per column after elapsed_s; empty where the field was empty.
        std::vector<std::optional<float>> values;
    };
    // A "#" line among the rows, before rows[beforeRow].
    struct Note {
        std::size_t beforeRow;
        std::string text;
    };

    std::vector<std::string> header;   // the "#" lines before the column line, without "# "
    std::vector<std::string> columns;  // the column line, split
    std::vector<Row> rows;
    std::vector<Note> notes;

    // The value of a header line "key: value".
    std::optional<std::string> headerValue(std::string_view key) const;
    // The index in Row::values of a column ("I1_A"), or -1.
    int valueIndex(std::string_view column) const;
};

// Strict: the column line must begin with time_utc,elapsed_s, every row must
// have one field per column, each number must read whole, and the text must
// end with a line end (a half-written last row is an error). Null with
// `error` naming the line when the text is not a recording.
std::optional<Recording> readRecording(std::string_view text, std::string& error);
std::optional<Recording> readRecordingFile(const std::string& path, std::string& error);

}  // namespace record
