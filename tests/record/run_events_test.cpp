// Stops and starts of acquisition are "#" lines in a recording, so that its
// charge can be worked out again from the file alone.
#include <gtest/gtest.h>

#include <chrono>

#include "cycles.h"
#include "record/csv_reader.h"
#include "record/session.h"
#include "record/span_export.h"
#include "temp_folder.h"

namespace {

using record::RunEvent;
using recordtest::makeCycle;

std::chrono::system_clock::time_point utcAt(double seconds) {
    return std::chrono::system_clock::time_point(recordtest::kEpochMs) +
           std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
}

bool isRunEventNote(const std::string& text) {
    return text.rfind("paused ", 0) == 0 || text.rfind("started ", 0) == 0 || text.rfind("new run ", 0) == 0;
}

// The trapezoid rule over the file, as the README tells a user to do it:
// only between rows that no run event line separates.
double chargeFromFile(const record::Recording& r, const std::string& column, bool heedNotes) {
    const auto c = static_cast<std::size_t>(r.valueIndex(column));
    double ampereHours = 0;
    for (std::size_t i = 1; i < r.rows.size(); ++i) {
        bool separated = false;
        for (const record::Recording::Note& note : r.notes)
            separated |= note.beforeRow == i && isRunEventNote(note.text);
        if (separated && heedNotes) continue;
        const double seconds = r.rows[i].elapsedSeconds - r.rows[i - 1].elapsedSeconds;
        ampereHours += (*r.rows[i - 1].values[c] + *r.rows[i].values[c]) / 2.0 * seconds / 3600.0;
    }
    return ampereHours;
}

TEST(RunEvents, LinesInTheRecordingReproduceTheCharge) {
    recordtest::TempFolder dir;
    const std::string path = dir.file("paused.csv");
    record::Session session(64);
    std::string error;
    ASSERT_TRUE(session.startRecording(path, {"simulated"}, record::ExistingFile::Refuse, error)) << error;
    // Before the first row: the header's start time says it already.
    session.runEvent(RunEvent::NewRun, utcAt(-0.5));
    const float currents[] = {1.5f, 2.25f, 3.0f, 2.0f, 4.5f, 4.0f, 3.5f};
    for (int i = 0; i < 3; ++i) session.add(makeCycle(1.3 * i, {{3, currents[i], 12}}, 1, 1));
    session.runEvent(RunEvent::Paused, utcAt(3.0));
    session.runEvent(RunEvent::Started, utcAt(40.0));
    for (int i = 3; i < 7; ++i) session.add(makeCycle(40.25 + 1.3 * (i - 3), {{3, currents[i], 12}}, 1, 2));
    session.runEvent(RunEvent::Paused, utcAt(45.0));
    session.stopRecording();
    session.runEvent(RunEvent::Started, utcAt(50.0));  // not recording: nowhere to go

    const auto rec = record::readRecordingFile(path, error);
    ASSERT_TRUE(rec) << error;
    ASSERT_EQ(rec->rows.size(), 7u);
    ASSERT_EQ(rec->notes.size(), 3u);
    EXPECT_EQ(rec->notes[0].text, "paused 2026-12-13T11:40:04.423Z");
    EXPECT_EQ(rec->notes[0].beforeRow, 3u);
    EXPECT_EQ(rec->notes[1].text, "started 2026-12-13T11:40:41.423Z");
    EXPECT_EQ(rec->notes[1].beforeRow, 3u);
    EXPECT_EQ(rec->notes[2].text, "paused 2026-12-13T11:40:46.423Z");
    EXPECT_EQ(rec->notes[2].beforeRow, 7u);

    const double statistics = session.statistics().circuit(3).chargeAh;
    EXPECT_NEAR(chargeFromFile(*rec, "I3_A", true), statistics, statistics * 1e-9);
    // Across the gap the file would claim a charge that never flowed.
    EXPECT_GT(chargeFromFile(*rec, "I3_A", false), 2 * statistics);
}

// History keeps no times of the events: an export marks a change between two
// samples with the times of the samples on either side.
TEST(RunEvents, SpanExportMarksStretchAndRunChanges) {
    recordtest::TempFolder dir;
    record::History history(16);
    history.append(makeCycle(0, {{1, 1, 1}}, 1, 1));
    history.append(makeCycle(1, {{1, 1, 1}}, 1, 1));
    history.append(makeCycle(30, {{1, 1, 1}}, 1, 2));  // START after PAUSE
    history.append(makeCycle(90, {{1, 1, 1}}, 2, 2));  // RESET, START
    std::string error;
    ASSERT_TRUE(record::exportSamples(dir.file("span.csv"), record::ExistingFile::Refuse, {"usb"}, history,
                                      recordtest::defaultTimeline(), 0, 4, error))
        << error;
    const auto rec = record::readRecordingFile(dir.file("span.csv"), error);
    ASSERT_TRUE(rec) << error;
    ASSERT_EQ(rec->notes.size(), 4u);
    const std::pair<std::size_t, std::string> expected[] = {{2, "paused 2026-12-13T11:40:02.423Z"},
                                                            {2, "started 2026-12-13T11:40:31.423Z"},
                                                            {3, "paused 2026-12-13T11:40:31.423Z"},
                                                            {3, "new run 2026-12-13T11:41:31.423Z"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rec->notes[i].beforeRow, expected[i].first);
        EXPECT_EQ(rec->notes[i].text, expected[i].second);
    }
}

}  // namespace
