// The recording reader on any bytes: it never crashes, keeps no more than a
// small multiple of the input whatever the text claims, and what it accepts
// is a recording whose columns agree and whose time never goes back.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "lookback/recording_reader.h"

namespace {

// What the rows of a recording may take: a row of text is at least 27 bytes
// (time, a comma, one digit, a line end) and each value column adds a comma;
// the values kept of it are 23 bytes and 8 per circuit, plus the room the
// reader reserves ahead (a sixteenth and 1024 rows).
constexpr std::size_t kBytesPerRowAtMost = 23 + 8 * 6;

void checkAgrees(const lookback::Recording& r) {
    const std::size_t rows = r.rows();
    FUZZ_CHECK(r.utcMs.size() == rows && r.chosen.size() == rows && r.missing.size() == rows &&
               r.stretch.size() == rows);
    for (std::size_t i = 0; i < r.current.size(); ++i) {
        FUZZ_CHECK(r.current[i].size() == r.voltage[i].size());
        FUZZ_CHECK(r.current[i].empty() || r.current[i].size() == rows);
    }
    for (std::size_t row = 1; row < rows; ++row) {
        FUZZ_CHECK(r.seconds[row] >= r.seconds[row - 1]);
        FUZZ_CHECK(r.stretch[row] >= r.stretch[row - 1]);
    }
    for (const lookback::Mark& mark : r.marks) FUZZ_CHECK(mark.beforeRow <= rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    lookback::RecordingReader reader;
    const bool read = reader.readText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.csv");
    const lookback::Recording& r = reader.recording();
    FUZZ_CHECK(r.bytesHeld() <= 2 * size + 1088 * kBytesPerRowAtMost);
    if (!read) {
        FUZZ_CHECK(reader.error().rfind("fuzz.csv", 0) == 0);
        return 0;
    }
    checkAgrees(r);
    return 0;
}
