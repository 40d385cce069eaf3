#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lookback/recording.h"

namespace lookback {

// Reads recordings as the program writes them: the "#" header, rows with
// empty fields for missing values, and the "#" lines among the rows (pauses,
// starts and new runs, alarms, calibration and circuit changes, "continued
// in"). Several files are one recording, joined in the order of their
// starts; a file that goes on in the next by "# continued in" joins it
// without a gap, any other boundary is one.
//
// A file is read to its last whole line, so a file still being written reads
// as far as it goes, and readAppended() later takes what came since. A row
// that cannot be read ends the reading with one message "FILE:LINE: reason"
// naming the column too; so does a file that is not a recording.
//
// Files are read in large blocks with numbers parsed in place: nothing is
// allocated per row beyond the values kept.
class RecordingReader {
public:
    // How far the reading is (bytes read of all); false cancels it.
    using Progress = std::function<bool(uint64_t done, uint64_t total)>;

    RecordingReader();
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    // Reads `paths` from their starts into a recording of its own; false
    // with error() set (or cancelled() when `progress` said so).
    bool read(const std::vector<std::string>& paths, const Progress& progress = {});
    // Text in place of a file, under `name` (what messages call it).
    bool readText(std::string_view text, const std::string& name);
    // What was added to the last file since the last read; false with
    // error() set when it does not read (the rows before stay).
    bool readAppended();

    const Recording& recording() const { return recording_; }
    Recording& recording() { return recording_; }
    const std::string& error() const { return error_; }
    bool cancelled() const { return cancelled_; }

private:
    class FileParser;
    bool readFile(FileParser& parser, uint64_t doneBefore, uint64_t total, const Progress& progress);
    bool fail(const std::string& message);

    Recording recording_;
    std::vector<std::unique_ptr<FileParser>> parsers_;
    std::string error_;
    bool cancelled_ = false;
};

}  // namespace lookback
