// Reading a recording back: what the recorder wrote comes back bit for bit,
// and texts that are not recordings are refused with the line at fault.
#include "record/csv_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "cycles.h"
#include "record/csv_recorder.h"
#include "record/span_export.h"
#include "temp_folder.h"

namespace {

using recordtest::makeCycle;
using recordtest::TempFolder;

// Compares bit patterns so that 0 and -0 differ while any NaN matches any NaN, because a round
// trip must give back the very same Single and not merely an equal one.
bool sameBits(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;  // NOLINT(bugprone-suspicious-memory-comparison): bits wanted
}

// Any Single, OVER and ---- included, comes back as the same Single, and the
// notes stand before the rows they were written before.
TEST(CsvReader, RoundTripOfARecording) {
    TempFolder dir;
    const std::string path = dir.file("round.csv");
    std::string error;
    // Refuse is enough because each TempFolder starts empty.
    auto recorder = record::CsvRecorder::create(path, {"simulated"}, record::ExistingFile::Refuse, error);
    ASSERT_TRUE(recorder) << error;

    // The fixed seed gives the same 200 rows on every run. anyFloat reinterprets 32 random bits,
    // so infinities, NaNs, subnormals and negative zero all turn up among the values.
    std::mt19937 random(11);
    std::uniform_int_distribution<uint32_t> bits;
    auto anyFloat = [&] {
        const uint32_t b = bits(random);
        float f;
        std::memcpy(&f, &b, sizeof f);
        return f;
    };
    std::vector<record::Cycle> cycles;
    for (int i = 0; i < 200; ++i) {
        record::Cycle c = makeCycle(i * 1.3, {{2, anyFloat(), anyFloat()}, {3, anyFloat(), anyFloat()}});
        // From cycle 100 the gain is 40, a calibration change that the recorder writes as notes
        // ahead of row 100. Hence two notes, both with beforeRow 100, the second reading "Gain:
        // 40".
        if (i >= 100) c.calibration.gain = 40;
        cycles.push_back(c);
        ASSERT_TRUE(recorder->add(c));
    }
    // Destroying the recorder ends the recording, so the file is whole before it is read back.
    recorder.reset();

    const auto rec = record::readRecordingFile(path, error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->headerValue("link"), "simulated");
    EXPECT_EQ(rec->headerValue("started"), "2026-12-13T11:40:01.423Z");
    // The header keys are the texts before the colon of the recorder's "# key: value" lines; an
    // absent key gives nullopt.
    EXPECT_EQ(rec->headerValue("Gain"), "10");
    EXPECT_EQ(rec->headerValue("nothing"), std::nullopt);
    EXPECT_EQ(rec->columns, (std::vector<std::string>{"time_utc", "elapsed_s", "I2_A", "V2_V", "I3_A", "V3_V"}));
    ASSERT_EQ(rec->rows.size(), cycles.size());
    ASSERT_EQ(rec->notes.size(), 2u);
    EXPECT_EQ(rec->notes[0].beforeRow, 100u);
    EXPECT_EQ(rec->notes[1].text, "Gain: 40");
    // valueIndex counts only the value columns after time_utc and elapsed_s: I2_A 0, V2_V 1, I3_A
    // 2, V3_V 3. A column that is absent gives -1.
    EXPECT_EQ(rec->valueIndex("V3_V"), 3);
    EXPECT_EQ(rec->valueIndex("I1_A"), -1);
    for (std::size_t i = 0; i < cycles.size(); ++i) {
        const auto& row = rec->rows[i];
        // elapsed_s is written with three decimals, so i * 1.3 comes back within half a
        // millisecond, not bit for bit like the values.
        EXPECT_NEAR(row.elapsedSeconds, static_cast<double>(i) * 1.3, 0.0005);
        const auto& l2 = cycles[i].load(2);
        const auto& l3 = cycles[i].load(3);
        const float expected[] = {l2.current, l2.voltage, l3.current, l3.voltage};
        ASSERT_EQ(row.values.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            ASSERT_TRUE(row.values[k]);
            EXPECT_TRUE(sameBits(*row.values[k], expected[k])) << "row " << i << " value " << k;
        }
    }
}

TEST(CsvReader, EmptyFieldsReadAsAbsent) {
    const std::string text =
        "time_utc,elapsed_s,I1_A,V1_V\n"
        "2026-12-13T11:40:01.423Z,0.000,,\n"
        "# a note\n"
        "2026-12-13T11:40:02.423Z,1.000,-inf,nan\n";
    std::string error;
    // readRecording takes the text itself; readRecordingFile reads a path first.
    const auto rec = record::readRecording(text, error);
    ASSERT_TRUE(rec) << error;
    // No comment line stands before the column line, so the header holds no entries.
    EXPECT_TRUE(rec->header.empty());
    EXPECT_FALSE(rec->rows[0].values[0]);
    EXPECT_FALSE(rec->rows[0].values[1]);
    EXPECT_EQ(*rec->rows[1].values[0], -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(*rec->rows[1].values[1]));
    // The note follows the first row, so it stands before row 1, and its text comes without the
    // leading "# ".
    EXPECT_EQ(rec->notes[0].beforeRow, 1u);
    EXPECT_EQ(rec->notes[0].text, "a note");
}

TEST(CsvReader, RefusesWhatIsNotARecording) {
    const std::string columns = "time_utc,elapsed_s,I1_A,V1_V\n";
    struct Case {
        std::string text;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"", "no column line: not a recording"},
        {"# only a comment\n", "no column line: not a recording"},
        {"time,elapsed_s\n", "line 1: the column line does not begin with time_utc,elapsed_s"},
        {columns + "2026-12-13T11:40:01.423Z,0.000,1,2", "line 2: the last line has no line end (a half-written row)"},
        {columns + "2026-12-13T11:40:01.423Z,0.000,1\n", "line 2: 3 fields where the columns ask for 4"},
        {columns + "2026-12-13T11:40:01.423Z,0.000,1,2,3\n", "line 2: 5 fields where the columns ask for 4"},
        {columns + "2026-12-13 11:40:01.423Z,0.000,1,2\n", "line 2: the time is not of the form 2026-12-13T11:40:01.423Z"},
        {columns + "2026-12-13T11:40:01.423Z,,1,2\n", "line 2: elapsed_s is not a number"},
        {columns + "2026-12-13T11:40:01.423Z,0.000,1,2,\n", "line 2: 5 fields where the columns ask for 4"},
        {columns + "2026-12-13T11:40:01.423Z,0.000,1;5,2\n", "line 2: field 3 is not a number"},
        {columns + "2026-12-13T11:40:01.423Z,0.000,1,0,5\n", "line 2: 5 fields where the columns ask for 4"},
        {columns + "2026-12-13T11:40:01.423Z,0.000,1, 2\n", "line 2: field 4 is not a number"},
        {columns + "2026-12-13T11:40:01.423Z,0.000,1,1e99\n", "line 2: field 4 is not a number"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(record::readRecording(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::string error;
    // A file that cannot be opened gets its own message, without a line number.
    EXPECT_FALSE(record::readRecordingFile("/nonexistent/run.csv", error));
    EXPECT_EQ(error, "cannot open /nonexistent/run.csv");
}

// A span of history written as a file of its own, in the recording's format;
// it reads back with the same values and times.
TEST(CsvExport, SpanOfHistory) {
    TempFolder dir;
    // The history holds only the last four of the six cycles, so index 0 is the cycle at 4 s. The
    // span from 1 to 3 (end excluded) takes the cycles at 6 and 8 s, i = 3 and 4.
    record::History history(4);
    for (int i = 0; i < 6; ++i) history.append(makeCycle(i * 2.0, {{5, 0.5f * i, 1.0f / 3}}));
    // History now holds the cycles at 4, 6, 8 and 10 s; export the middle two.
    const std::string path = dir.file("span.csv");
    std::string error;
    // The timeline supplies the Gain and circuit lines that the exported file's header carries.
    const record::CalibrationTimeline calibrations = recordtest::defaultTimeline();
    ASSERT_TRUE(record::exportSamples(path, record::ExistingFile::Refuse, {"usb"}, history, calibrations, 1, 3, error))
        << error;
    const auto rec = record::readRecordingFile(path, error);
    ASSERT_TRUE(rec) << error;
    // started is the first exported cycle's time, 6 s after the recording's own start. The
    // exported elapsed_s begins again at 0, so the second row reads 2.
    EXPECT_EQ(rec->headerValue("started"), "2026-12-13T11:40:07.423Z");
    EXPECT_EQ(rec->headerValue("link"), "usb");
    EXPECT_EQ(rec->headerValue("circuit 5"), "currentFactor=8.065 voltageFactor=60.17 currentOffset=0 voltageOffset=0");
    ASSERT_EQ(rec->rows.size(), 2u);
    EXPECT_EQ(rec->rows[1].time, "2026-12-13T11:40:09.423Z");
    EXPECT_EQ(rec->rows[0].elapsedSeconds, 0.0);
    EXPECT_EQ(rec->rows[1].elapsedSeconds, 2.0);
    // The cycle at i = 3 has current 0.5 * 3 = 1.5.
    EXPECT_EQ(*rec->rows[0].values[0], 1.5f);
    EXPECT_EQ(*rec->rows[1].values[1], 1.0f / 3);

    // The span file now exists, so a second export with Refuse gives the recorder's own message.
    EXPECT_FALSE(
        record::exportSamples(path, record::ExistingFile::Refuse, {"usb"}, history, calibrations, 0, 4, error));
    EXPECT_EQ(error, "Cannot record to " + path + ": the file already exists.");
    // An empty span (2 to 2) is refused before any file is made.
    EXPECT_FALSE(record::exportSamples(dir.file("none.csv"), record::ExistingFile::Refuse, {"usb"}, history,
                                       calibrations, 2, 2, error));
    EXPECT_EQ(error, "There are no readings to export in this span.");
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.csv")));
    // With an empty timeline the calibration of the readings is unknown, and again no file is left
    // behind.
    EXPECT_FALSE(record::exportSamples(dir.file("none.csv"), record::ExistingFile::Refuse, {"usb"}, history,
                                       record::CalibrationTimeline{}, 0, 4, error));
    EXPECT_EQ(error, "The calibration of these readings is not known, so they cannot be exported.");
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.csv")));
}

}  // namespace
