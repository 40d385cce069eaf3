// The session feeds history, statistics and a recording from one add(), and
// a failing recording never stops the other two.
#include "record/session.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cycles.h"
#include "record/csv_reader.h"
#include "record/span_export.h"
#include "temp_folder.h"

namespace {

using recordtest::makeCycle;

// The session keeps which calibration each sample of history was computed
// with, whoever watches: a span exported later names each row's own.
TEST(Session, AnExportedSpanCarriesEachRowsCalibration) {
    recordtest::TempFolder dir;
    record::Session session(3);
    record::Cycle c = makeCycle(0, {{1, 1, 2}});
    session.add(c);
    for (double t : {1.0, 2.0}) {
        c = makeCycle(t, {{1, 1, 2}});
        c.calibration.gain = 25;
        session.add(c);
    }
    c = makeCycle(3, {{1, 1, 2}});
    c.calibration.gain = 50;
    session.add(c);  // the ring of three lets the first sample go
    EXPECT_EQ(session.calibrations().changes(), 2U) << "what history no longer reaches is forgotten";

    std::string error;
    ASSERT_TRUE(record::exportSamples(dir.file("span.csv"), record::ExistingFile::Refuse, {"usb"}, session.history(),
                                      session.calibrations(), 0, 3, error))
        << error;
    const auto rec = record::readRecordingFile(dir.file("span.csv"), error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->headerValue("Gain"), "25");
    ASSERT_EQ(rec->rows.size(), 3U);
    ASSERT_EQ(rec->notes.size(), 2U);
    EXPECT_EQ(rec->notes[0].beforeRow, 2U);
    EXPECT_EQ(rec->notes[0].text, "calibration changed from " + rec->rows[2].time);
    EXPECT_EQ(rec->notes[1].text, "Gain: 50");
}

TEST(Session, FeedsHistoryStatisticsAndRecording) {
    recordtest::TempFolder dir;
    record::Session session(16);
    session.add(makeCycle(0, {{1, 1, 2}}));  // before recording: history and statistics only
    const std::string path = dir.file("s.csv");
    std::string error;
    ASSERT_TRUE(session.startRecording(path, {"simulated"}, record::ExistingFile::Refuse, error)) << error;
    EXPECT_TRUE(session.recording());
    session.add(makeCycle(1, {{1, 3, 2}}));
    session.add(makeCycle(2.5, {{1, 5, 2}}));
    session.stopRecording();
    session.add(makeCycle(3, {{1, 7, 2}}));

    EXPECT_FALSE(session.recording());
    EXPECT_EQ(session.history().size(), 4u);
    EXPECT_EQ(session.statistics().circuit(1).current.n, 4u);
    EXPECT_EQ(session.statistics().circuit(1).current.mean, 4.0);
    const record::RecordingFigures figures = session.recordingFigures();
    EXPECT_EQ(figures.files, 1u);
    EXPECT_EQ(figures.rows, 2u);
    EXPECT_EQ(figures.seconds, 1.5);
    EXPECT_EQ(figures.fileName, path);
    EXPECT_EQ(figures.bytes, std::filesystem::file_size(path));
    EXPECT_EQ(session.recordingError(), "");
    const auto rec = record::readRecordingFile(path, error);
    ASSERT_TRUE(rec) << error;
    ASSERT_EQ(rec->rows.size(), 2u);
    EXPECT_EQ(*rec->rows[1].values[0], 5.0f);
}

// Every watcher hears the stop once (the window's menu and its Trends window,
// say), and one that goes hears no more; the run goes on.
TEST(Session, RecordingErrorIsReportedOnceToEachWatcherAndAcquisitionGoesOn) {
    record::Session session(16);
    std::vector<std::string> first;
    std::vector<record::RecordingStop> second;
    session.watchStops(&first, [&first](const record::RecordingStop& stop) { first.push_back(stop.message); });
    session.watchStops(&second, [&second](const record::RecordingStop& stop) { second.push_back(stop); });
    std::string error;
    ASSERT_TRUE(session.startRecording("/dev/full", {"usb"}, record::ExistingFile::Replace, error)) << error;
    const uint64_t failing = session.recordingNumber();
    for (int i = 0; i < 3; ++i) session.add(makeCycle(i, {{2, 1, 1}}));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], "Recording to /dev/full stopped: No space left on device. It holds 0 whole rows.");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].message, first[0]);
    EXPECT_EQ(second[0].cause, record::RecordingStop::Cause::WriteFailed);
    EXPECT_EQ(second[0].recording, failing);
    EXPECT_EQ(session.recordingError(), first[0]);
    EXPECT_FALSE(session.recording());
    EXPECT_EQ(session.history().size(), 3u);
    EXPECT_EQ(session.statistics().cycles(), 3u);

    session.unwatchStops(&first);
    ASSERT_TRUE(session.startRecording("/dev/full", {"usb"}, record::ExistingFile::Replace, error)) << error;
    EXPECT_GT(session.recordingNumber(), failing);
    session.add(makeCycle(3, {{2, 1, 1}}));
    EXPECT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].recording, session.recordingNumber());
}

TEST(Session, RefusedFileLeavesNoRecording) {
    recordtest::TempFolder dir;
    record::Session session(4);
    std::string error;
    EXPECT_FALSE(session.startRecording(dir.file("no/such/folder.csv"), {"usb"}, record::ExistingFile::Refuse, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos);
    EXPECT_FALSE(session.recording());
    session.add(makeCycle(0, {{1, 1, 1}}));
    EXPECT_EQ(session.rowsWritten(), 0u);
}

// A new recording on top of a running one ends the first file with whole rows.
TEST(Session, NewRecordingEndsTheOld) {
    recordtest::TempFolder dir;
    record::Session session(4);
    std::string error;
    ASSERT_TRUE(session.startRecording(dir.file("a.csv"), {"usb"}, record::ExistingFile::Refuse, error));
    session.add(makeCycle(0, {{1, 1, 1}}));
    ASSERT_TRUE(session.startRecording(dir.file("b.csv"), {"usb"}, record::ExistingFile::Refuse, error));
    session.add(makeCycle(1, {{1, 2, 2}}));
    session.add(makeCycle(2, {{1, 3, 3}}));
    EXPECT_EQ(session.rowsWritten(), 2u);
    const auto a = record::readRecordingFile(dir.file("a.csv"), error);
    const auto b = record::readRecordingFile(dir.file("b.csv"), error);
    ASSERT_TRUE(a && b) << error;
    EXPECT_EQ(a->rows.size(), 1u);
    EXPECT_EQ(b->rows.size(), 2u);
    EXPECT_EQ(b->rows[0].elapsedSeconds, 0.0);
}

// Whatever the spelling, a save aimed at the file being recorded is known as
// such: a link, another relative form, a second hard link.
TEST(Session, KnowsTheFileBeingRecordedByDeviceAndInode) {
    recordtest::TempFolder dir;
    const std::string path = dir.file("live.csv");
    record::Session session(4);
    std::string error;
    EXPECT_FALSE(session.isRecordingTo(path));
    ASSERT_TRUE(session.startRecording(path, {"usb"}, record::ExistingFile::Refuse, error)) << error;
    session.add(makeCycle(0, {{1, 1, 1}}));
    std::filesystem::create_symlink(path, dir.file("link.csv"));
    std::filesystem::create_hard_link(path, dir.file("hard.csv"));
    recordtest::writeText(dir.file("other.csv"), "x\n");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const bool relative = session.isRecordingTo("./live.csv");
    std::filesystem::current_path(before);

    EXPECT_TRUE(relative);
    EXPECT_TRUE(session.isRecordingTo(path));
    EXPECT_TRUE(session.isRecordingTo(dir.file("link.csv")));
    EXPECT_TRUE(session.isRecordingTo(dir.file("hard.csv")));
    EXPECT_FALSE(session.isRecordingTo(dir.file("other.csv")));
    EXPECT_FALSE(session.isRecordingTo(dir.file("absent.csv")));
    session.stopRecording();
    EXPECT_FALSE(session.isRecordingTo(path));  // no longer being recorded
}

// Starting a recording on the file being recorded (through a link) would cut
// it to nothing: refused, and the recording goes on whole.
TEST(Session, NewRecordingOnTheRecordedFileIsRefused) {
    recordtest::TempFolder dir;
    const std::string path = dir.file("live.csv");
    std::filesystem::create_symlink(path, dir.file("link.csv"));
    record::Session session(4);
    std::string error;
    ASSERT_TRUE(session.startRecording(path, {"usb"}, record::ExistingFile::Refuse, error)) << error;
    session.add(makeCycle(0, {{1, 1, 1}}));
    const uint64_t size = std::filesystem::file_size(path);
    EXPECT_FALSE(session.startRecording(dir.file("link.csv"), {"usb"}, record::ExistingFile::Replace, error));
    EXPECT_EQ(error,
              dir.file("link.csv") + " is the file being recorded. Nothing was written to it; choose another file.");
    EXPECT_EQ(std::filesystem::file_size(path), size);
    EXPECT_TRUE(session.recording());
    session.add(makeCycle(1, {{1, 2, 2}}));
    EXPECT_EQ(session.rowsWritten(), 2u);
    const auto rec = record::readRecordingFile(path, error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->rows.size(), 2u);
}

// The window's --record with no board, the logger's --duration 1: the file
// the program made for the recording goes again when no row reached it.
TEST(Session, StoppedRecordingWithoutRowsLeavesNoFile) {
    recordtest::TempFolder dir;
    record::Session session(4);
    std::string error;
    ASSERT_TRUE(session.startRecording(dir.file("empty.csv"), {"usb"}, record::ExistingFile::Refuse, error));
    session.stopRecording();
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.csv")));
    // So the same name can be used again at once.
    EXPECT_TRUE(session.startRecording(dir.file("empty.csv"), {"usb"}, record::ExistingFile::Refuse, error)) << error;
    session.add(makeCycle(0, {{1, 1, 1}}));
    session.stopRecording();
    EXPECT_TRUE(std::filesystem::exists(dir.file("empty.csv")));
}

}  // namespace
