/*
 * Drives the Trends window's recording bar and span export against the fixture's session, checking
 * the status label, the Record and Stop buttons and the files written. Each test feeds cycles
 * through the fixture and calls redraw so the label catches up. Files are then read back with the
 * recording reader, and their rows, headers and notes are compared with the window's history.
 * Several tests cover refusals, where nothing may be written and a live recording must go on: an
 * existing file under Refuse, a span with no readings, and a target that resolves to the file
 * being recorded.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <optional>

#include "record/csv_reader.h"
#include "record/csv_text.h"
#include "trends/figure_texts.h"
#include "trends/recording_bar.h"
#include "window_fixture.h"

namespace {

using trends::TimeSpan;
using trendstest::makeCycle;

using RecordingTest = TrendWindowFixture;

// Reads the label named recordingStatus; every test relies on the window having one, since
// findChild would return null otherwise.
QString statusOf(trends::TrendWindow& w) { return w.findChild<QLabel*>("recordingStatus")->text(); }

TEST_F(RecordingTest, RecordAndStopDriveTheSessionsRecordingAndShowItsFigures) {
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    auto* record = window->findChild<QPushButton*>("recordButton");
    auto* stop = window->findChild<QPushButton*>("stopButton");
    EXPECT_EQ(statusOf(*window), "Not recording");
    EXPECT_FALSE(stop->isEnabled());

    QString error;
    // On refusal startRecording returns false and fills error, which the assertion then prints.
    ASSERT_TRUE(window->recordingBar().startRecording(path, record::ExistingFile::Refuse, error))
        << error.toStdString();
    EXPECT_TRUE(session.recording());
    EXPECT_FALSE(record->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    // Five cycles 1.5 s apart span 0, 1.5, 3, 4.5 and 6 s, which gives the 0:00:06 in the status.
    for (int i = 0; i < 5; ++i) feed(makeCycle(i * 1.5, {{1, 1.0f, 12.0f}}));
    window->redraw();
    // The size is read from the file on disk after the redraw and formatted by the same function
    // the bar uses, so only the figures are compared, not their formatting.
    const QString size = trends::byteSizeText(static_cast<uint64_t>(QFileInfo(path).size()));
    EXPECT_EQ(statusOf(*window), "Recording to run.csv: 5 rows, 0:00:06, " + size);

    // Stopping keeps the row count in the label, now under "Recorded".
    stop->click();
    EXPECT_FALSE(session.recording());
    EXPECT_TRUE(record->isEnabled());
    EXPECT_TRUE(statusOf(*window).startsWith("Recorded run.csv: 5 rows"));
    // A cycle fed after the stop must not reach the file, so the reader still finds five rows.
    feed(makeCycle(9, {{1, 1.0f, 12.0f}}));
    std::string why;
    const auto recording = record::readRecordingFile(path.toStdString(), why);
    ASSERT_TRUE(recording) << why;
    EXPECT_EQ(recording->rows.size(), 5U);
}

// A rotating recording: the rows, time and bytes of all its files, and the
// file it writes now.
TEST_F(RecordingTest, ARotatingRecordingShowsItsWholeAndItsCurrentFile) {
    QTemporaryDir dir;
    // A size rotation small enough that twenty cycles fill more than one file, as the check on the
    // file count below requires.
    session.setRotation({record::Rotation::Kind::Size, 0, 1000});
    // The first file named after the first cycle too: names in time order.
    session.setClock([] { return makeCycle(0, {}).utc; });
    QString error;
    ASSERT_TRUE(window->recordingBar().startRecording(dir.filePath("run.csv"), record::ExistingFile::Refuse, error))
        << error.toStdString();
    // Twenty cycles 1.5 s apart run from 0 to 28.5 s, shown as 0:00:29.
    for (int i = 0; i < 20; ++i) feed(makeCycle(i * 1.5, {{1, 1.0f, 12.0f}}));
    window->redraw();
    // Sorted by name, the last file is the one being written, which is the one the status names.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 2);
    qint64 bytes = 0;
    // The status gives the bytes of all the files together, not only the current one's.
    for (const QString& name : files) bytes += QFileInfo(dir.filePath(name)).size();
    EXPECT_EQ(statusOf(*window), QStringLiteral("Recording to %1: 20 rows in %2 files, 0:00:29, %3")
                                     .arg(files.last())
                                     .arg(files.size())
                                     .arg(trends::byteSizeText(static_cast<uint64_t>(bytes))));
}

TEST_F(RecordingTest, AnExistingFileIsNotReplacedUnlessChosen) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.csv");
    // Creates the file beforehand with known content, so it can be checked afterwards that the
    // refusal left it untouched.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("precious\n");
    file.close();
    QString error;
    EXPECT_FALSE(window->recordingBar().startRecording(path, record::ExistingFile::Refuse, error));
    EXPECT_TRUE(error.contains("already exists")) << error.toStdString();
    EXPECT_FALSE(session.recording());
    // Reopening it shows the refused start neither truncated nor appended to it.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "precious\n");
}

TEST_F(RecordingTest, AFailedRecordingSaysWhyAndAcquisitionGoesOn) {
    QString error;
    // Writes to /dev/full fail for lack of space, so the start succeeds and the failure appears
    // only once cycles are written. Replace is needed because the device already exists.
    ASSERT_TRUE(window->recordingBar().startRecording("/dev/full", record::ExistingFile::Replace, error));
    feed(makeCycle(0, {{1, 1.0f, 12.0f}}));
    feed(makeCycle(1, {{1, 1.0f, 12.0f}}));
    window->redraw();
    EXPECT_FALSE(session.recording());
    EXPECT_TRUE(statusOf(*window).startsWith("Recording stopped: ")) << statusOf(*window).toStdString();
    EXPECT_TRUE(window->findChild<QPushButton*>("recordButton")->isEnabled());
    // The history still holds both cycles: the failed recording did not stop acquisition.
    EXPECT_EQ(history.size(), 2U);
}

TEST_F(RecordingTest, ARecordingStartedElsewhereShowsHere) {
    QTemporaryDir dir;
    std::string error;
    ASSERT_TRUE(
        session.startRecording(dir.filePath("menu.csv").toStdString(), {"usb"}, record::ExistingFile::Refuse, error));
    window->recordingBar().refresh();  // what its poll does while the window is shown
    EXPECT_TRUE(statusOf(*window).startsWith("Recording to menu.csv"));
    EXPECT_TRUE(window->findChild<QPushButton*>("stopButton")->isEnabled());
}

// Record… asks the chooser it was given; a recording that stopped by itself
// keeps its message in place of the figures until the next one starts.
TEST_F(RecordingTest, RecordAsksItsChooserAndAStopMessageStaysUntilTheNextRecording) {
    QTemporaryDir dir;
    int asked = 0;
    // The chooser always answers with the same path under Refuse; asked counts its calls so the
    // click can be shown to ask exactly once.
    window->recordingBar().setChooser([&](QWidget*) {
        ++asked;
        return std::optional<trends::ChosenCsvFile>({dir.filePath("chosen.csv"), record::ExistingFile::Refuse});
    });
    // The stop message is shown with a style sheet of its own, which a new recording must clear.
    window->recordingBar().showStopped("Recording to x.csv stopped: its file system has 12 KB left");
    EXPECT_EQ(statusOf(*window), "Recording to x.csv stopped: its file system has 12 KB left");
    EXPECT_FALSE(window->findChild<QLabel*>("recordingStatus")->styleSheet().isEmpty());

    window->findChild<QPushButton*>("recordButton")->click();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(session.recording());
    EXPECT_EQ(session.fileName(), dir.filePath("chosen.csv").toStdString());
    EXPECT_TRUE(statusOf(*window).startsWith("Recording to chosen.csv")) << statusOf(*window).toStdString();
    EXPECT_TRUE(window->findChild<QLabel*>("recordingStatus")->styleSheet().isEmpty()) << "no longer in red";
    window->findChild<QPushButton*>("stopButton")->click();
    EXPECT_TRUE(statusOf(*window).startsWith("Recorded chosen.csv")) << statusOf(*window).toStdString();
}

TEST_F(RecordingTest, ExportVisibleSpanWritesARecordingTheReaderParsesBack) {
    // A one-minute span; the last cycle lands at 154 s, and inView below takes whatever the view
    // actually covers.
    window->setSpan(TimeSpan::OneMinute);
    record::Cycle c;
    for (int i = 0; i < 150; ++i) {
        // A PAUSE at 100 s and a calibration change at 130 s, both in view.
        c = makeCycle(i < 100 ? i : i + 5, {{2, 0.5f + 0.001f * i, 20.0f}, {5, -1.25f, -30.0f - 0.01f * i}}, 1,
                      i < 100 ? 1 : 2);
        // Index 1 is circuit 2's factor, since makeCycle stores circuit n at index n-1.
        if (i >= 130) c.calibration.currentFactor[1] = 4.5f;
        feed(c);
    }
    window->redraw();
    const trends::TimeWindow visible = window->plots().visibleWindow();
    QTemporaryDir dir;
    const QString path = dir.filePath("span.csv");
    QString error;
    ASSERT_TRUE(window->exportVisibleSpan(path, record::ExistingFile::Refuse, error)) << error.toStdString();

    std::string why;
    const auto recording = record::readRecordingFile(path.toStdString(), why);
    ASSERT_TRUE(recording) << why;
    // Bounds are inclusive at both ends, matching the rows the export is expected to write.
    std::vector<std::size_t> inView;
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (history.at(i).utcSeconds >= visible.from && history.at(i).utcSeconds <= visible.to) inView.push_back(i);
    }
    ASSERT_EQ(recording->rows.size(), inView.size());
    EXPECT_EQ(recording->headerValue("link"), "simulated");
    // The header carries the calibration in force at the first exported row; the change to 4.5
    // appears only as a note.
    EXPECT_EQ(recording->headerValue("circuit 2"),
              "currentFactor=4.008 voltageFactor=25.87 currentOffset=0 voltageOffset=0");
    // Only the chosen circuits 2 and 5 get columns, current before voltage for each.
    ASSERT_EQ(recording->columns, (std::vector<std::string>{"time_utc", "elapsed_s", "I2_A", "V2_V", "I5_A", "V5_V"}));
    for (std::size_t r = 0; r < inView.size(); ++r) {
        const record::Sample& s = history.at(inView[r]);
        // Times are compared after rounding to milliseconds. values[0] is I2 and values[3] is V5,
        // while the history indexes circuits from zero.
        EXPECT_EQ(recording->rows[r].time, record::utcText(record::utcMilliseconds(s.utcSeconds)));
        EXPECT_EQ(*recording->rows[r].values[0], s.current[1]);
        EXPECT_EQ(*recording->rows[r].values[3], s.voltage[4]);
    }
    // The PAUSE, with the times of the rows either side of it, and the change
    // of calibration are noted before the row they apply to.
    ASSERT_EQ(recording->notes.size(), 4U);
    // The pause note's row is the first one after the pause. "paused" carries the time of the row
    // before it and "started" the time of the row it precedes.
    const std::size_t resumedRow = recording->notes[0].beforeRow;
    EXPECT_EQ(recording->rows[resumedRow].time, record::utcText(record::utcMilliseconds(history.at(100).utcSeconds)));
    EXPECT_EQ(recording->notes[0].text, "paused " + recording->rows[resumedRow - 1].time);
    EXPECT_EQ(recording->notes[1].text, "started " + recording->rows[resumedRow].time);
    EXPECT_EQ(recording->notes[1].beforeRow, resumedRow);
    // rfind from position 0 returning 0 is a prefix test.
    EXPECT_EQ(recording->notes[2].text.rfind("calibration changed from ", 0), 0U) << recording->notes[2].text;
    EXPECT_EQ(recording->notes[3].text,
              "circuit 2: currentFactor=4.5 voltageFactor=25.87 currentOffset=0 voltageOffset=0");
    const std::size_t changedRow = recording->notes[2].beforeRow;
    EXPECT_EQ(recording->notes[3].beforeRow, changedRow);
    EXPECT_EQ(recording->rows[changedRow].time, record::utcText(record::utcMilliseconds(history.at(130).utcSeconds)));

    // The file now exists, so a second export to it under Refuse is refused.
    EXPECT_FALSE(window->exportVisibleSpan(path, record::ExistingFile::Refuse, error));
    EXPECT_TRUE(error.contains("already exists"));
}

TEST_F(RecordingTest, ExportOfASpanWithoutReadingsSaysSo) {
    QTemporaryDir dir;
    QString error;
    // The history is empty, so the export fails before creating any file.
    EXPECT_FALSE(window->exportVisibleSpan(dir.filePath("none.csv"), record::ExistingFile::Refuse, error));
    EXPECT_EQ(error, "There are no readings to export in this span.");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none.csv")));
}

// Export, Record… and Save plot aimed at the file being recorded, by a link
// to it, are refused with a message saying so: the recording is not cut, and
// goes on with no hole in it.
TEST_F(RecordingTest, SavesAimedAtTheRecordedFileAreRefused) {
    QTemporaryDir dir;
    const QString live = dir.filePath("live.csv");
    const QString link = dir.filePath("link.csv");
    QString error;
    ASSERT_TRUE(window->recordingBar().startRecording(live, record::ExistingFile::Refuse, error))
        << error.toStdString();
    for (int i = 0; i < 20; ++i) feed(makeCycle(i, {{1, 1.0f, 12.0f}}));
    window->redraw();
    // The recorded file is reached through a symbolic link, so the check must resolve paths rather
    // than compare names.
    ASSERT_TRUE(QFile::link(live, link));
    // Taken before the refused saves, so the size check below shows none of them truncated or
    // appended to the live file.
    const qint64 size = QFileInfo(live).size();
    // The refusal names the path as given, the link, not the file it resolves to.
    const QString refusal = link + " is the file being recorded. Nothing was written to it; choose another file.";

    EXPECT_FALSE(window->exportVisibleSpan(link, record::ExistingFile::Replace, error));
    EXPECT_EQ(error, refusal);
    EXPECT_FALSE(window->recordingBar().startRecording(link, record::ExistingFile::Replace, error));
    EXPECT_EQ(error, refusal);
    EXPECT_FALSE(window->savePlot(link, error));
    EXPECT_EQ(error, refusal);
    EXPECT_EQ(QFileInfo(live).size(), size);
    EXPECT_TRUE(session.recording());

    // One more cycle after the refusals; 21 rows means the twenty earlier rows and this one all
    // reached the file.
    feed(makeCycle(20, {{1, 1.0f, 12.0f}}));
    std::string why;
    const auto recording = record::readRecordingFile(live.toStdString(), why);
    ASSERT_TRUE(recording) << why;
    EXPECT_EQ(recording->rows.size(), 21U);
    // Once the recording has ended the file is an ordinary target again.
    window->recordingBar().stopRecording();
    EXPECT_TRUE(window->exportVisibleSpan(link, record::ExistingFile::Replace, error)) << error.toStdString();
}

}  // namespace
