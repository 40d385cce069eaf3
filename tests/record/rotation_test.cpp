/*
 * Checks how a recording is split into several files, by a period of time or by a size, and how it
 * stops when a file cannot be written or the disk runs short. In each test the rotation, the clock
 * or the disk guard is set on a Session before startRecording. Cycles then go in through add, and
 * stopRecording closes the last file. The files are read back with readRecording and compared row
 * by row with the cycles that were added. FillingPlace opens its first file as a local file and
 * fails every later one, and watchStops captures the message the session gives when it stops on
 * its own.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "record/csv_reader.h"
#include "record/csv_text.h"
#include "record/rotation.h"
#include "record/session.h"
#include "temp_folder.h"

namespace {

using recordtest::readText;

using std::chrono::milliseconds;

// Turns milliseconds since 1970 into a system_clock time, the form Cycle.utc takes.
std::chrono::system_clock::time_point at(int64_t utcMs) {
    return std::chrono::system_clock::time_point(milliseconds(utcMs));
}

// 2027-01-15T08:00:00Z
constexpr int64_t kHour8 = 1'800'000'000'000;

// One cycle on circuit 1 alone, so each file has the columns time_utc, elapsed_s, I1_A and V1_V.
// The steady clock counts from kHour8. The current is the last five digits of the time in ms
// divided by 1000 (08:00:01 gives 1.0 A), so rows differ from one another.
record::Cycle cycleAt(int64_t utcMs) {
    record::Cycle c;
    c.utc = at(utcMs);
    c.steady = std::chrono::steady_clock::time_point(milliseconds(utcMs - kHour8));
    c.run = 1;
    c.stretch = 1;
    c.chosen = 0b1;
    c.loads[0].current = static_cast<float>(utcMs % 100000) / 1000.0F;
    c.loads[0].voltage = 5;
    return c;
}

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    // mkdtemp replaces the XXXXXX in place. If it fails, path_ stays empty, the destructor removes
    // nothing, and later file calls fail.
    TempDir() {
        char name[] = "/tmp/cs-rotation-XXXXXX";
        path_ = ::mkdtemp(name) ? name : "";
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::string filePath(const std::string& name) const { return path_ + "/" + name; }
    // The names of its files, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        // Only file names are taken. They are sorted next because directory_iterator gives no
        // order.
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            result.push_back(entry.path().filename().string());
        }
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    std::string path_;
};

// Every file of the folder, read as a recording, in name order (= time order).
std::vector<record::Recording> recordingsIn(const TempDir& dir) {
    std::vector<record::Recording> result;
    for (const std::string& name : dir.names()) {
        std::string error;
        const auto r = record::readRecording(readText(dir.filePath(name)), error);
        EXPECT_TRUE(r) << name << ": " << error;
        if (r) result.push_back(*r);
    }
    return result;
}

// Periods take a number and a lowercase h, d, m or s; sizes take MB or GB counted in powers of
// ten, so 100MB is 100'000'000 bytes.
TEST(Rotation, ReadsPeriodsAndSizes) {
    struct Case {
        const char* text;
        record::Rotation::Kind kind;
        int64_t periodMs;
        uint64_t bytes;
    };
    using K = record::Rotation::Kind;
    const Case good[] = {{"1h", K::Period, 3'600'000, 0},    {"1d", K::Period, 86'400'000, 0},
                         {"15m", K::Period, 900'000, 0},     {"10s", K::Period, 10'000, 0},
                         {"100MB", K::Size, 0, 100'000'000}, {"2GB", K::Size, 0, 2'000'000'000}};
    for (const Case& c : good) {
        std::string error;
        const auto r = record::parseRotation(c.text, error);
        ASSERT_TRUE(r) << c.text << ": " << error;
        EXPECT_EQ(r->kind, c.kind) << c.text;
        EXPECT_EQ(r->periodMs, c.periodMs) << c.text;
        EXPECT_EQ(r->bytes, c.bytes) << c.text;
    }
    // Each of these is refused with a non-empty error: no number, a zero, a sign, a fraction, a
    // space, an uppercase unit, lowercase mb, a doubled unit, or a count too large to hold.
    for (const char* bad : {"", "h", "0h", "1", "1H", "-1h", "1.5h", "1 h", "1hh", "100mb", "99999999999999999999d"}) {
        std::string error;
        EXPECT_FALSE(record::parseRotation(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // A time that lies exactly on a boundary moves on to the next one, while a time 1 ms before it
    // gives that boundary itself.
    EXPECT_EQ(record::nextBoundary(kHour8, 3'600'000), kHour8 + 3'600'000);
    EXPECT_EQ(record::nextBoundary(kHour8 - 1, 3'600'000), kHour8);
    // A rotated file keeps the folder and stem of the path it was given, adds its start time in
    // UTC to the millisecond, and ends in .csv.
    EXPECT_EQ(record::rotatedFileName("/d/run.csv", kHour8 + 423), "/d/run-20270115T080000.423Z.csv");
}

// Cycles a second apart across two hour boundaries: three files, each a whole
// recording with its header, together every cycle exactly once, elapsed_s
// counting from the recording's first row in all of them.
TEST(Rotation, EachHourStartsAFileAndNoCycleIsLostOrDoubled) {
    TempDir dir;
    record::Session session(16);
    session.setRotation({record::Rotation::Kind::Period, 3'600'000, 0});
    // The clock reads 07:59:55 at the start, so the first file is named from that time and not
    // from its first cycle, which comes at 07:59:57.
    session.setClock([] { return at(kHour8 - 5'000); });
    std::string error;
    ASSERT_TRUE(session.startRecording(dir.filePath("run.csv"), {"simulated"}, record::ExistingFile::Refuse, error))
        << error;
    std::vector<std::string> times;
    std::vector<double> elapsed;
    const int64_t first = kHour8 - 3'000;
    // The cycles run 07:59:57 to 08:00:09, then 08:59:58 to 09:00:01. The three cycles before
    // 08:00 fill the first file, 08:00:00 to 08:59:59 the second, and 09:00:00 and 09:00:01 the
    // third.
    for (int64_t t = first; t <= kHour8 + 3'600'000 + 1'000; t += 1000) {
        if (t == kHour8 + 10'000) t = kHour8 + 3'600'000 - 2'000;  // skip most of the hour
        session.add(cycleAt(t));
        times.push_back(record::utcText(t));
        // elapsed_s counts from the first cycle of the whole recording, not from the first row of
        // each file. The last cycle gives (3'601'000 + 3'000) / 1000 = 3604 s.
        elapsed.push_back(static_cast<double>(t - first) / 1000.0);
    }
    session.stopRecording();
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"run-20270115T075955.000Z.csv", "run-20270115T080000.000Z.csv",
                                                     "run-20270115T090000.000Z.csv"}));
    std::vector<std::string> recorded;
    std::vector<double> recordedElapsed;
    uint64_t bytes = 0;
    for (const record::Recording& r : recordingsIn(dir)) {
        EXPECT_EQ(r.headerValue("link"), "simulated");
        EXPECT_TRUE(r.headerValue("Gain"));
        EXPECT_TRUE(r.headerValue("started"));
        EXPECT_EQ(r.columns, (std::vector<std::string>{"time_utc", "elapsed_s", "I1_A", "V1_V"}));
        ASSERT_FALSE(r.rows.empty());
        for (const auto& row : r.rows) {
            recorded.push_back(row.time);
            recordedElapsed.push_back(row.elapsedSeconds);
        }
    }
    // The byte count is taken from the sizes on disk, so recordingFigures must count every byte
    // written to all three files.
    for (const std::string& name : dir.names()) bytes += std::filesystem::file_size(dir.filePath(name));
    EXPECT_EQ(recorded, times);
    EXPECT_EQ(recordedElapsed, elapsed);
    const record::RecordingFigures figures = session.recordingFigures();
    EXPECT_EQ(figures.files, 3U);
    EXPECT_EQ(figures.rows, times.size());
    EXPECT_EQ(figures.bytes, bytes);
    EXPECT_EQ(figures.seconds, elapsed.back());
    // The figures name the file being written last, not the path given to startRecording.
    EXPECT_EQ(figures.fileName, dir.filePath("run-20270115T090000.000Z.csv"));
}

// Files of a folder, but from the second on each is made on a disk that is
// full (created, yet no byte goes in) or cannot be made at all.
class FillingPlace final : public record::FilePlace {
public:
    // Full opens a file that takes no bytes; Refused makes open fail outright.
    enum class Next { Full, Refused };
    explicit FillingPlace(Next next) : next_(next) {}

    // Only the first call goes to real local files. With Full, created is set and /dev/full is
    // opened, where every write fails with no space left, so the session sees a file that exists
    // but cannot be filled.
    int open(const std::string& name, record::ExistingFile existing, bool& created, std::string& why) const override {
        if (opened_++ == 0) return record::localFiles()->open(name, existing, created, why);
        if (next_ == Next::Refused) {
            why = "No space left on device";
            return -1;
        }
        created = true;
        return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    }
    // While only the first file is open, removal goes to the local files. After that only the name
    // is kept, so the test can check which file the session tried to remove.
    void removeIfSame(const std::string& name, int fd) const override {
        if (opened_ == 1) record::localFiles()->removeIfSame(name, fd);
        removed_ = name;
    }
    std::string shownName(const std::string& name) const override { return name; }

    // These are mutable because open and removeIfSame are const overrides.
    mutable int opened_ = 0;
    mutable std::string removed_;

private:
    Next next_;
};

// The rotation that cannot make or fill its next file: the earlier file
// keeps the boundary cycle as its last row and points to no file, and the
// message names that cycle.
TEST(Rotation, ANextFileThatCannotBeWrittenLeavesTheBoundaryCycleInTheEarlierOne) {
    for (const FillingPlace::Next next : {FillingPlace::Next::Full, FillingPlace::Next::Refused}) {
        SCOPED_TRACE(next == FillingPlace::Next::Full ? "full" : "refused");
        TempDir dir;
        const auto place = std::make_shared<FillingPlace>(next);
        record::Session session(16);
        // With a limit of 1000 bytes, the second file is due after a few rows, well before the
        // 40-cycle cap.
        session.setRotation({record::Rotation::Kind::Size, 0, 1000});
        std::string message;
        session.watchStops(&message, [&](const record::RecordingStop& stop) { message = stop.message; });
        std::string error;
        ASSERT_TRUE(
            session.startRecording(place, dir.filePath("run.csv"), {"simulated"}, record::ExistingFile::Refuse, error))
            << error;
        std::vector<std::string> times;
        // The loop stops as soon as the session stops recording, so times.back() is the cycle that
        // should have opened the second file.
        while (session.recording() && times.size() < 40) {
            const int64_t t = kHour8 + 1000 * static_cast<int64_t>(times.size());
            session.add(cycleAt(t));
            times.push_back(record::utcText(t));
        }
        ASSERT_FALSE(session.recording());
        // Two opens, one real and one failed, show the session makes no second attempt.
        EXPECT_EQ(place->opened_, 2);
        if (next == FillingPlace::Next::Full) {
            // In the Full case, the file that was created but could not be written is handed to
            // removeIfSame; its name carries the rotated "run-" prefix.
            EXPECT_NE(place->removed_.find("run-"), std::string::npos);
        }
        ASSERT_EQ(dir.names().size(), 1U);
        const std::string text = readText(dir.filePath(dir.names().front()));
        // A pointer to a following file is left out, because no following file holds anything.
        EXPECT_EQ(text.find("continued in"), std::string::npos) << text;
        std::string readError;
        const auto r = record::readRecording(text, readError);
        ASSERT_TRUE(r) << readError;
        // The first file holds every cycle added, the boundary cycle included, matching the
        // recorded row count.
        ASSERT_EQ(r->rows.size(), times.size());
        EXPECT_EQ(r->rows.back().time, times.back());
        EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
        EXPECT_NE(message.find("from the cycle of " + times.back() + ". That cycle is the last row of "),
                  std::string::npos)
            << message;
        EXPECT_EQ(session.recordingFigures().rows, times.size());
    }
}

// The size limit is checked before each row is written: a row that would pass the limit goes to a
// new file instead.
TEST(Rotation, ASizeLimitStartsTheNextFileBeforeTheRowThatWouldFollowIt) {
    TempDir dir;
    record::Session session(16);
    session.setRotation({record::Rotation::Kind::Size, 0, 1000});
    std::string error;
    ASSERT_TRUE(session.startRecording(dir.filePath("run.csv"), {"simulated"}, record::ExistingFile::Refuse, error))
        << error;
    std::vector<std::string> times;
    for (int i = 0; i < 40; ++i) {
        session.add(cycleAt(kHour8 + int64_t{1000} * i));
        times.push_back(record::utcText(kHour8 + int64_t{1000} * i));
    }
    session.stopRecording();
    const std::vector<record::Recording> files = recordingsIn(dir);
    ASSERT_GE(files.size(), 3U);
    std::vector<std::string> recorded;
    for (const record::Recording& r : files) {
        for (const auto& row : r.rows) recorded.push_back(row.time);
    }
    // The files in name order hold every cycle once and in order, so no row is lost or written
    // twice at a file change.
    EXPECT_EQ(recorded, times);
    for (const std::string& name : dir.names()) {
        // The header (~600 bytes) and rows up to the limit, then one row more at most.
        EXPECT_LT(std::filesystem::file_size(dir.filePath(name)), 1000U + 100U) << name;
    }
}

TEST(DiskGuard, StopsTheRecordingBeforeTheFileSystemFillsAndAcquisitionGoesOn) {
    TempDir dir;
    record::Session session(16);
    // The guard keeps 200 MB free. The probe first reports 250 MB, so the first two cycles are
    // written.
    uint64_t free = 250'000'000;
    std::string probed;
    std::string message;
    record::RecordingStop::Cause cause{};
    session.watchStops(&message, [&](const record::RecordingStop& stop) {
        message = stop.message;
        cause = stop.cause;
    });
    // The probe is given the recording's path and returns the free bytes of its file system; a
    // returned nullopt is never tried here.
    session.setDiskGuard(200'000'000, [&](const std::string& path) -> std::optional<uint64_t> {
        probed = path;
        return free;
    });
    std::string error;
    const std::string path = dir.filePath("run.csv");
    ASSERT_TRUE(session.startRecording(path, {"simulated"}, record::ExistingFile::Refuse, error)) << error;
    session.add(cycleAt(kHour8));
    session.add(cycleAt(kHour8 + 1000));
    // With 199 MB free, the next cycle (08:00:02) is left out of the file and recording stops. The
    // cycle at 08:00:03 then goes only to history and statistics.
    free = 199'000'000;
    session.add(cycleAt(kHour8 + 2000));
    session.add(cycleAt(kHour8 + 3000));
    EXPECT_EQ(probed, path);
    EXPECT_FALSE(session.recording());
    EXPECT_EQ(cause, record::RecordingStop::Cause::DiskGuard);
    EXPECT_EQ(message, "Recording to " + path +
                           " stopped: its file system has 199 MB left, under the 200 MB kept free; the cycle of "
                           "2027-01-15T08:00:02.000Z and those after it are not in it. Acquisition goes on.");
    // Stopping the recording does not stop acquisition: all four cycles reach history and
    // statistics, while the file keeps two rows.
    EXPECT_EQ(session.history().size(), 4U);
    EXPECT_EQ(session.statistics().cycles(), 4U);
    std::string readError;
    const auto r = record::readRecording(readText(path), readError);
    ASSERT_TRUE(r) << readError;
    EXPECT_EQ(r->rows.size(), 2U);
}

}  // namespace
