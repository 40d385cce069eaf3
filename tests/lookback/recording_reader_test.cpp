// Recordings read back: what a session wrote comes back with the statistics
// the live run had, files of a set join in time order, and what is not a
// recording is refused with the file, line and column at fault.
#include "lookback/recording_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "lookback/recording_statistics.h"
#include "record/cycles.h"
#include "record/session.h"
#include "record/temp_folder.h"

namespace {

using recordtest::makeCycle;
using recordtest::TempFolder;

// Returns the test epoch plus `seconds`. duration_cast drops any fraction below a millisecond
// toward zero.
std::chrono::system_clock::time_point utcAt(double seconds) {
    return std::chrono::system_clock::time_point(recordtest::kEpochMs) +
           std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
}

// Opened in binary so the line ends reach the file exactly as written.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Sorted, so the list has a fixed order whatever order the directory yields. The first test then
// reverses it.
std::vector<std::string> filesIn(const TempFolder& dir) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Counts and extremes must match exactly. The mean and standard deviation may differ in their last
// bits, so each is compared within a small tolerance relative to the live value.
void expectSameSummary(const record::Summary& read, const record::Summary& live, const std::string& what) {
    EXPECT_EQ(read.n, live.n) << what;
    EXPECT_EQ(read.missed, live.missed) << what;
    EXPECT_EQ(read.nonFinite, live.nonFinite) << what;
    EXPECT_DOUBLE_EQ(read.min, live.min) << what;
    EXPECT_DOUBLE_EQ(read.max, live.max) << what;
    EXPECT_NEAR(read.mean, live.mean, 1e-12 * std::abs(live.mean)) << what;
    EXPECT_NEAR(read.stddev, live.stddev, 1e-9 * std::abs(live.stddev)) << what;
}

// True when any mark of `kind` stands before row `beforeRow`.
bool hasMark(const lookback::Recording& r, lookback::Mark::Kind kind, std::size_t beforeRow) {
    return std::any_of(r.marks.begin(), r.marks.end(),
                       [&](const lookback::Mark& m) { return m.kind == kind && m.beforeRow == beforeRow; });
}

// A rotating recording with a missing value, a pause, a calibration change,
// an alarm line and a change of the chosen circuits, read back from its
// files given in the wrong order: the statistics of the live run.
TEST(RecordingReader, ASessionsRotatingRecordingReadsBackWithTheLiveStatistics) {
    TempFolder dir;
    record::Session session(64);
    // The size rotation has to split the 60 cycles into at least three files, as asserted after
    // recording.
    session.setRotation({record::Rotation::Kind::Size, 0, 1500});
    session.setClock([] { return utcAt(0); });
    std::string error;
    ASSERT_TRUE(session.startRecording(dir.file("rec.csv"), {"simulated"}, record::ExistingFile::Refuse, error))
        << error;
    for (int i = 0; i < 60; ++i) {
        // Rows 0 to 19 form one stretch and rows 20 on the next, with the pause lying between
        // them.
        const uint32_t stretch = i < 20 ? 1 : 2;
        const float x = static_cast<float>(i);
        // Circuits 1 and 4 are recorded for rows 0 to 39 and circuit 1 alone from row 40, which
        // gives the circuits-chosen mark at row 40.
        record::Cycle c = i < 40 ? makeCycle(i * 1.3, {{1, 0.5f + x / 64, 12 - x / 32}, {4, x / 7, 3.3f}}, 1, stretch)
                                 : makeCycle(i * 1.3, {{1, 0.25f + x / 128, 11}}, 1, stretch);
        // One missing current on circuit 1 and one missing voltage on circuit 4 give the missed
        // counts of 1 checked at the end.
        if (i == 10) c.loads[0].currentMissing = true;
        if (i == 11) c.loads[3].voltageMissing = true;
        if (i >= 30) c.calibration.gain = 40;
        // The pause is stamped 0.1 s after row 19 and the restart 0.1 s before row 20, so both
        // marks land before row 20.
        if (i == 20) {
            session.runEvent(record::RunEvent::Paused, utcAt(19 * 1.3 + 0.1));
            session.runEvent(record::RunEvent::Started, utcAt(i * 1.3 - 0.1));
        }
        session.add(c);
        // Noted after row 35 is added, so the alarm mark stands before row 36.
        if (i == 35) session.note("alarm high fired 2026-12-13T11:40:47.000Z 1.04");
    }
    session.stopRecording();
    std::vector<std::string> paths = filesIn(dir);
    ASSERT_GE(paths.size(), 3U);
    // The files are handed over newest first, so the reader has to put them back in time order
    // itself.
    std::reverse(paths.begin(), paths.end());

    lookback::RecordingReader reader;
    ASSERT_TRUE(reader.read(paths)) << reader.error();
    const lookback::Recording& r = reader.recording();
    ASSERT_EQ(r.rows(), 60U);
    EXPECT_EQ(r.files.size(), paths.size());
    // After reordering, the first file is the one named with the session's start time, which
    // utcAt(0) fixed.
    EXPECT_EQ(r.files[0].path,
              dir.file("rec.csv").substr(0, dir.file("rec.csv").size() - 4) + "-20261213T114001.423Z.csv");
    EXPECT_EQ(r.files[0].link, "simulated");
    // Bits 0 and 3 stand for circuits 1 and 4, every circuit the recording holds.
    EXPECT_EQ(r.circuits(), 0b1001);
    EXPECT_NEAR(r.seconds[59], 59 * 1.3, 1e-9);
    EXPECT_EQ(r.utcMs[0], recordtest::kEpochMs.count());
    // 59 × 1.3 s = 76.7 s, which is 76700 ms after the epoch.
    EXPECT_EQ(r.utcMs[59], recordtest::kEpochMs.count() + 76700);
    EXPECT_EQ(r.chosen[39], 0b1001);
    EXPECT_EQ(r.chosen[40], 0b0001);
    // Row 29 still has the default gain of 10. From row 30 the gain is 40, while the voltage
    // factor stays the default.
    EXPECT_EQ(r.calibrationAt(29).gain, 10);
    EXPECT_EQ(r.calibrationAt(30).gain, 40);
    EXPECT_EQ(r.calibrationAt(30).voltageFactor, recordtest::defaultCalibration().voltageFactor);
    // The pause starts a new stretch at row 20, while rotating to the next file does not.
    EXPECT_EQ(r.stretch[19] + 1, r.stretch[20]);
    EXPECT_EQ(r.stretch.front(), r.stretch[19]);
    EXPECT_EQ(r.stretch[20], r.stretch.back()) << "a continued file is no gap";
    EXPECT_TRUE(hasMark(r, lookback::Mark::Kind::Paused, 20));
    EXPECT_TRUE(hasMark(r, lookback::Mark::Kind::Started, 20));
    EXPECT_TRUE(hasMark(r, lookback::Mark::Kind::Alarm, 36));
    EXPECT_TRUE(hasMark(r, lookback::Mark::Kind::CircuitsChosen, 40));

    // Statistics read back over rows 0 to 59 must match what the session gathered while recording,
    // for both circuits.
    const record::Statistics read = lookback::statisticsOver(r, 0, r.rows() - 1);
    const record::Statistics& live = session.statistics();
    for (int n : {1, 4}) {
        const record::CircuitStatistics a = read.circuit(n);
        const record::CircuitStatistics b = live.circuit(n);
        const std::string what = "circuit " + std::to_string(n);
        expectSameSummary(a.current, b.current, what + " current");
        expectSameSummary(a.voltage, b.voltage, what + " voltage");
        EXPECT_NEAR(a.chargeAh, b.chargeAh, 1e-12) << what;
        EXPECT_NEAR(a.energyWh, b.energyWh, 1e-12) << what;
        EXPECT_NEAR(a.acquiringSeconds, b.acquiringSeconds, 1e-9) << what;
    }
    EXPECT_EQ(read.circuit(1).current.missed, 1U);
    EXPECT_EQ(read.circuit(4).voltage.missed, 1U);
}

const std::string kHeader =
    "# currentsense 0.1.0\n# link: simulated\n# started: 2026-12-13T11:40:01.423Z\n# Gain: 10\n"
    "# circuit 1: currentFactor=2 voltageFactor=25.87 currentOffset=0 voltageOffset=0\n"
    "time_utc,elapsed_s,I1_A,V1_V\n";

// A file with nothing in common with the one before it is a gap; a file
// still being written reads to its last whole line and later on from there.
TEST(RecordingReader, FilesJoinWithAGapAndAGrowingFileReadsOn) {
    TempFolder dir;
    // Two rows one second apart, at 1 A.
    writeFile(dir.file("a.csv"), kHeader + "2026-12-13T11:40:01.423Z,0.000,1,2\n2026-12-13T11:40:02.423Z,1.000,1,2\n");
    const std::string later =
        "# currentsense 0.1.0\n# started: 2026-12-13T11:41:01.423Z\ntime_utc,elapsed_s,I1_A,V1_V\n"
        "2026-12-13T11:41:01.423Z,0.000,3,4\n2026-12-13T11:41:0";
    // b.csv begins a minute after a.csv and ends in a half-written line, which the reader must not
    // take as a row.
    writeFile(dir.file("b.csv"), later);
    lookback::RecordingReader reader;
    // The files are given in reverse order, and the reader sorts them by start time.
    ASSERT_TRUE(reader.read({dir.file("b.csv"), dir.file("a.csv")})) << reader.error();
    const lookback::Recording& r = reader.recording();
    ASSERT_EQ(r.rows(), 3U);
    // Row 2 is b's first row, 60 s after a's start.
    EXPECT_EQ(r.seconds[2], 60.0);
    // Nothing links b to a, so they are separate stretches.
    EXPECT_NE(r.stretch[1], r.stretch[2]);
    // Only a's one second at 1 A counts: 1 A·s = 1/3600 Ah. Nothing is integrated across the gap.
    EXPECT_EQ(lookback::statisticsOver(r, 0, 2).circuit(1).chargeAh, 1.0 / 3600);

    // Completes the partial line with an empty current field, then adds a pause line.
    std::ofstream(dir.file("b.csv"), std::ios::app) << "2.423Z,1.000,,4\n# paused 2026-12-13T11:41:02.500Z\n";
    // readAppended continues from the last whole line, so the completed line becomes row 3.
    ASSERT_TRUE(reader.readAppended()) << reader.error();
    ASSERT_EQ(r.rows(), 4U);
    // The empty current field sets the missing bits 0b01 for row 3.
    EXPECT_EQ(r.missing[3], 0b01);
    EXPECT_EQ(r.seconds[3], 61.0);
    // The pause comes after row 3, so its mark stands before row 4, one past the last row.
    EXPECT_TRUE(hasMark(r, lookback::Mark::Kind::Paused, 4));
}

// Files that record different circuits: a circuit's column runs the whole
// recording long, its values where a file records it and nothing chosen
// where the file does not, in either order.
TEST(RecordingReader, ACircuitRecordedInOneFileOnly) {
    TempFolder dir;
    const std::string both =
        "# currentsense 0.1.0\n# started: 2026-12-13T11:40:01.423Z\n"
        "time_utc,elapsed_s,I1_A,V1_V,I2_A,V2_V\n"
        "2026-12-13T11:40:01.423Z,0.000,1,2,3,4\n2026-12-13T11:40:02.423Z,1.000,1,2,5,6\n";
    // One circuit, a minute after the file of both or a minute before it.
    const auto one = [](const std::string& started) {
        // The lone file's single row records circuit 1 only.
        return "# currentsense 0.1.0\n# started: " + started + "\ntime_utc,elapsed_s,I1_A,V1_V\n" + started +
               ",0.000,7,8\n";
    };
    for (const bool bothFirst : {true, false}) {
        writeFile(dir.file("a.csv"), bothFirst ? both : one("2026-12-13T11:39:01.423Z"));
        writeFile(dir.file("b.csv"), bothFirst ? one("2026-12-13T11:41:01.423Z") : both);
        lookback::RecordingReader reader;
        ASSERT_TRUE(reader.read({dir.file("a.csv"), dir.file("b.csv")})) << reader.error();
        const lookback::Recording& r = reader.recording();
        ASSERT_EQ(r.rows(), 3U);
        // The lone row has nothing chosen for circuit 2, yet circuit 2's column still has an entry
        // there, holding 0.
        const std::size_t lone = bothFirst ? 2 : 0;  // the row of the file of one circuit
        ASSERT_EQ(r.current[1].size(), 3U) << bothFirst;
        ASSERT_EQ(r.voltage[1].size(), 3U) << bothFirst;
        EXPECT_EQ(r.chosen[lone], 0b01) << bothFirst;
        EXPECT_EQ(r.current[0][lone], 7.0f) << bothFirst;
        EXPECT_EQ(r.current[1][lone], 0.0f) << bothFirst;
        const std::size_t second = bothFirst ? 1 : 2;  // the second row of the file of both
        EXPECT_EQ(r.chosen[second], 0b11) << bothFirst;
        EXPECT_EQ(r.current[1][second], 5.0f) << bothFirst;
        EXPECT_EQ(r.voltage[1][second], 6.0f) << bothFirst;
        // Only the two rows of the file of both count for circuit 2.
        EXPECT_EQ(lookback::statisticsOver(r, 0, 2).circuit(2).current.n, 2U) << bothFirst;
    }
}

// A rotating recording paused right before its boundary: the next file
// continues it, but after the pause.
TEST(RecordingReader, APauseAtTheEndOfAFileHoldsAcrossTheFileItContinuesIn) {
    TempFolder dir;
    // r-1 ends paused, restarts 6.5 s later, and names r-2 as its continuation.
    writeFile(dir.file("r-1.csv"), kHeader +
                                       "2026-12-13T11:40:01.423Z,0.000,1,2\n2026-12-13T11:40:02.423Z,1.000,1,2\n" +
                                       "# paused 2026-12-13T11:40:02.500Z\n# started 2026-12-13T11:40:09.000Z\n" +
                                       "# continued in " + dir.file("r-2.csv") + "\n");
    writeFile(dir.file("r-2.csv"),
              "# currentsense 0.1.0\n# started: 2026-12-13T11:40:09.423Z\ntime_utc,elapsed_s,I1_A,V1_V\n"
              "2026-12-13T11:40:09.423Z,0.000,3,4\n2026-12-13T11:40:10.423Z,1.000,3,4\n");
    lookback::RecordingReader reader;
    ASSERT_TRUE(reader.read({dir.file("r-1.csv"), dir.file("r-2.csv")})) << reader.error();
    const lookback::Recording& r = reader.recording();
    ASSERT_EQ(r.rows(), 4U);
    // Its elapsed_s counts from 0 again, as recordings of earlier versions do.
    EXPECT_DOUBLE_EQ(r.seconds[2], 8.0);
    // The pause still separates the stretches, although r-1 says it continues in r-2.
    EXPECT_NE(r.stretch[1], r.stretch[2]);
    // 1 A for 1 s in r-1 plus 3 A for 1 s in r-2 gives 4 A·s, that is 4/3600 Ah. The paused time
    // adds nothing.
    EXPECT_DOUBLE_EQ(lookback::statisticsOver(r, 0, 3).circuit(1).chargeAh, 4.0 / 3600);
}

TEST(RecordingReader, RefusesWhatItCannotReadNamingFileLineAndColumn) {
    const std::string row = "2026-12-13T11:40:01.423Z,0.000,1,2\n";
    // Columns are 1-based character positions. In the 3-field line the last field ends at 32, so
    // column 33 is where field 4 should start. In the 5-field line column 36 is the surplus fifth
    // field. Field 4, x2, starts at 34, and the backwards elapsed_s starts at 26.
    struct Case {
        std::string text;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"", "f.csv: no column line: not a recording"},
        {"time_utc,elapsed_s,I1_A,V1_V\n", "f.csv:1: not a recording of this program: it does not begin with '# currentsense VERSION'"},
        {"a,b,c\n1,2,3\n", "f.csv:1: not a recording of this program: it does not begin with '# currentsense VERSION'"},
        {"# currentsense 0.1.0\ntime_utc,elapsed_s\n", "f.csv:2: the header has no '# started:' line"},
        {"# currentsense 0.1.0\n# started: 2026-12-13T11:40:01.423Z\ntime_utc,elapsed_s,I1_A\n",
         "f.csv:3: the column line is not time_utc,elapsed_s and a current and a voltage column per circuit"},
        {"# currentsense 0.1.0\n# started: yesterday\n", "f.csv:2: the start time is not of the form 2026-12-13T11:40:01.423Z"},
        {kHeader + row + "2026-12-13T11:40:02.423Z,1.000,1\n", "f.csv:8: column 33: 3 fields where the columns ask for 4"},
        {kHeader + row + "2026-12-13T11:40:02.423Z,1.000,1,2,3\n", "f.csv:8: column 36: 5 fields where the columns ask for 4"},
        {kHeader + "2026-12-13T11:40:01.423Z,0.000,1,x2\n", "f.csv:7: column 34: field 4 is not a number"},
        {kHeader + "2026-12-13T11:40:01.423Z,0.000,1e99,2\n", "f.csv:7: column 32: field 3 is not a number"},
        {kHeader + "2026-13-13T11:40:01.423Z,0.000,1,2\n", "f.csv:7: column 1: the time is not of the form 2026-12-13T11:40:01.423Z"},
        {kHeader + row + "2026-12-13T11:40:00.423Z,-1.000,1,2\n", "f.csv:8: column 26: the time goes backwards (elapsed_s -1.000000 after 0.000000)"},
        {kHeader + row + "# calibration changed from 2026-12-13T11:40:02.423Z\n# Gain: ten\n", "f.csv:9: the calibration line does not read"},
        {kHeader + row + "# circuits chosen from 2026-12-13T11:40:02.423Z: 1,9 (recorded: 1)\n", "f.csv:8: the list of chosen circuits does not read"},
    };
    // clang-format on
    for (const Case& c : cases) {
        lookback::RecordingReader reader;
        // readText takes the text and the name it puts in front of an error.
        EXPECT_FALSE(reader.readText(c.text, "f.csv")) << c.text;
        EXPECT_EQ(reader.error(), c.error) << c.text;
    }
}

TEST(RecordingReader, FilesThatOverlapOrAreMissingAreRefused) {
    TempFolder dir;
    // a's rows reach 11:40:09.423.
    writeFile(dir.file("a.csv"), kHeader + "2026-12-13T11:40:01.423Z,0.000,1,2\n2026-12-13T11:40:09.423Z,8.000,1,2\n");
    writeFile(dir.file("b.csv"),
              "# currentsense 0.1.0\n# started: 2026-12-13T11:40:05.423Z\ntime_utc,elapsed_s,I1_A,V1_V\n"
              "2026-12-13T11:40:05.423Z,0.000,3,4\n");
    lookback::RecordingReader reader;
    EXPECT_FALSE(reader.read({dir.file("a.csv"), dir.file("b.csv")}));
    EXPECT_EQ(reader.error(),
              dir.file("b.csv") + ":4: column 1: the file starts before the end of " + dir.file("a.csv"));
    EXPECT_FALSE(reader.read({dir.file("none.csv")}));
    // A missing file is reported as its path followed by the system's text for the failure.
    EXPECT_EQ(reader.error(), dir.file("none.csv") + ": No such file or directory");
}

TEST(RecordingReader, RangesByRowTimeOrSecondsSinceTheStart) {
    std::string text = kHeader;
    // Nine rows: row i lies at i seconds and at 11:40:0(i+1).423.
    for (int i = 0; i < 9; ++i) {
        text += "2026-12-13T11:40:0" + std::to_string(i + 1) + ".423Z," + std::to_string(i) + ".000,1,2\n";
    }
    lookback::RecordingReader reader;
    ASSERT_TRUE(reader.readText(text, "f.csv")) << reader.error();
    std::string error;
    const auto bound = [&](const char* t) { return lookback::readTimeBound(t, error); };
    struct Case {
        const char* from;
        const char* to;
        std::size_t first, last;
    };
    // Seconds bounds take the rows within them. 2 to 4.5 gives rows 2 to 4, as row 5 lies at 5 s.
    // A time from 11:40:03.000 first meets row 2 at 03.423. An absent bound leaves that end open,
    // and 7.5 onward gives row 8 alone.
    for (const Case& c : {Case{"2", "4.5", 2, 4}, Case{"2026-12-13T11:40:03.000Z", "2026-12-13T11:40:05.423Z", 2, 4},
                          Case{nullptr, "0", 0, 0}, Case{"7.5", nullptr, 8, 8}}) {
        const auto range = lookback::rowsBetween(reader.recording(), c.from ? bound(c.from) : std::nullopt,
                                                 c.to ? bound(c.to) : std::nullopt);
        ASSERT_TRUE(range) << c.from << " " << c.to;
        EXPECT_EQ(range->first, c.first) << c.from;
        EXPECT_EQ(range->last, c.last) << c.to;
    }
    // No row lies at or after 9 s, and a range whose start comes after its end also gives no rows.
    EXPECT_FALSE(lookback::rowsBetween(reader.recording(), bound("9"), std::nullopt));
    EXPECT_FALSE(lookback::rowsBetween(reader.recording(), bound("3"), bound("2.5")));
    // A bound that is neither a time nor a number fails and leaves its message in `error`.
    EXPECT_FALSE(bound("soon"));
    EXPECT_EQ(error,
              "'soon' is neither a row time such as 2026-12-13T11:40:01.423Z nor seconds since the start such as 90");
}

}  // namespace
