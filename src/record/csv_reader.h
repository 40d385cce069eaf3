#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace record {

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
