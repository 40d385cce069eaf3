#include <gtest/gtest.h>

#include <stdlib.h>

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

std::chrono::system_clock::time_point at(int64_t utcMs) {
    return std::chrono::system_clock::time_point(milliseconds(utcMs));
}

// 2027-01-15T08:00:00Z
constexpr int64_t kHour8 = 1'800'000'000'000;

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
    for (const char* bad : {"", "h", "0h", "1", "1H", "-1h", "1.5h", "1 h", "1hh", "100mb", "99999999999999999999d"}) {
        std::string error;
        EXPECT_FALSE(record::parseRotation(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    EXPECT_EQ(record::nextBoundary(kHour8, 3'600'000), kHour8 + 3'600'000);
    EXPECT_EQ(record::nextBoundary(kHour8 - 1, 3'600'000), kHour8);
    EXPECT_EQ(record::rotatedFileName("/d/run.csv", kHour8 + 423), "/d/run-20270115T080000.423Z.csv");
}

// Cycles a second apart across two hour boundaries: three files, each a whole
// recording with its header, together every cycle exactly once.
TEST(Rotation, EachHourStartsAFileAndNoCycleIsLostOrDoubled) {
    TempDir dir;
    record::Session session(16);
    session.setRotation({record::Rotation::Kind::Period, 3'600'000, 0});
    session.setClock([] { return at(kHour8 - 5'000); });
    std::string error;
    ASSERT_TRUE(session.startRecording(dir.filePath("run.csv"), {"simulated"}, record::ExistingFile::Refuse, error))
        << error;
    std::vector<std::string> times;
    for (int64_t t = kHour8 - 3'000; t <= kHour8 + 3'600'000 + 1'000; t += 1000) {
        if (t == kHour8 + 10'000) t = kHour8 + 3'600'000 - 2'000;  // skip most of the hour
        session.add(cycleAt(t));
        times.push_back(record::utcText(t));
    }
    session.stopRecording();
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"run-20270115T075955.000Z.csv", "run-20270115T080000.000Z.csv",
                                                     "run-20270115T090000.000Z.csv"}));
    std::vector<std::string> recorded;
    for (const record::Recording& r : recordingsIn(dir)) {
        EXPECT_EQ(r.headerValue("link"), "simulated");
        EXPECT_TRUE(r.headerValue("Gain"));
        EXPECT_TRUE(r.headerValue("started"));
        EXPECT_EQ(r.columns, (std::vector<std::string>{"time_utc", "elapsed_s", "I1_A", "V1_V"}));
        ASSERT_FALSE(r.rows.empty());
        EXPECT_EQ(r.rows.front().elapsedSeconds, 0.0);
        for (const auto& row : r.rows) recorded.push_back(row.time);
    }
    EXPECT_EQ(recorded, times);
    EXPECT_EQ(session.rowsWritten(), times.size());
}

TEST(Rotation, ASizeLimitStartsTheNextFileBeforeTheRowThatWouldFollowIt) {
    TempDir dir;
    record::Session session(16);
    session.setRotation({record::Rotation::Kind::Size, 0, 1000});
    std::string error;
    ASSERT_TRUE(session.startRecording(dir.filePath("run.csv"), {"simulated"}, record::ExistingFile::Refuse, error))
        << error;
    std::vector<std::string> times;
    for (int i = 0; i < 40; ++i) {
        session.add(cycleAt(kHour8 + 1000 * i));
        times.push_back(record::utcText(kHour8 + 1000 * i));
    }
    session.stopRecording();
    const std::vector<record::Recording> files = recordingsIn(dir);
    ASSERT_GE(files.size(), 3U);
    std::vector<std::string> recorded;
    for (const record::Recording& r : files) {
        for (const auto& row : r.rows) recorded.push_back(row.time);
    }
    EXPECT_EQ(recorded, times);
    for (const std::string& name : dir.names()) {
        // The header (~600 bytes) and rows up to the limit, then one row more at most.
        EXPECT_LT(std::filesystem::file_size(dir.filePath(name)), 1000U + 100U) << name;
    }
}

TEST(DiskGuard, StopsTheRecordingBeforeTheFileSystemFillsAndAcquisitionGoesOn) {
    TempDir dir;
    record::Session session(16);
    uint64_t free = 250'000'000;
    std::string probed;
    std::string message;
    session.setDiskGuard(
        200'000'000, [&](const std::string& m) { message = m; },
        [&](const std::string& path) -> std::optional<uint64_t> {
            probed = path;
            return free;
        });
    std::string error;
    const std::string path = dir.filePath("run.csv");
    ASSERT_TRUE(session.startRecording(path, {"simulated"}, record::ExistingFile::Refuse, error)) << error;
    session.add(cycleAt(kHour8));
    session.add(cycleAt(kHour8 + 1000));
    free = 199'000'000;
    session.add(cycleAt(kHour8 + 2000));
    session.add(cycleAt(kHour8 + 3000));
    EXPECT_EQ(probed, path);
    EXPECT_FALSE(session.recording());
    EXPECT_EQ(message, "Recording to " + path +
                           " stopped: its file system has 199 MB left, under the 200 MB kept free. Acquisition "
                           "goes on.");
    EXPECT_EQ(session.history().size(), 4U);
    EXPECT_EQ(session.statistics().cycles(), 4U);
    std::string readError;
    const auto r = record::readRecording(readText(path), readError);
    ASSERT_TRUE(r) << readError;
    EXPECT_EQ(r->rows.size(), 2U);
}

}  // namespace
