// A recording shown in a Trends window of its own: read off the window's
// thread, its header in the info line, its alarm lines as events, its
// statistics in the table, no Record, and Reload taking what was added.
#include "trends/recording_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <fstream>

#include "record/session.h"
#include "trends/recording_load.h"
#include "trends/recording_loading.h"
#include "trends/statistics_table.h"

namespace {

const std::string kRecording =
    "# currentsense 0.1.0\n# link: simulated\n# started: 2026-12-13T11:40:01.423Z\n# Gain: 25\n"
    "# circuit 1: currentFactor=2 voltageFactor=25.87 currentOffset=0 voltageOffset=0\n"
    "time_utc,elapsed_s,I1_A,V1_V,I4_A,V4_V\n"
    "2026-12-13T11:40:01.423Z,0.000,1,12,0.5,3.3\n"
    "2026-12-13T11:40:02.723Z,1.300,1.5,12,,3.3\n"
    "# alarm high fired 2026-12-13T11:40:02.723Z 1.5\n"
    "# paused 2026-12-13T11:40:03.000Z\n"
    "# started 2026-12-13T11:40:09.000Z\n"
    "2026-12-13T11:40:09.100Z,7.677,1.25,12,0.5,3.3\n";

using trendstest::loadRecording;
using Loaded = trendstest::LoadedRecording;

TEST(RecordingWindow, ShowsTheRecordingAndReloadsWhatWasAdded) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("rec.csv")).toStdString();
    std::ofstream(path) << kRecording;
    Loaded loaded = loadRecording(path);
    ASSERT_TRUE(loaded.reader) << loaded.failure.toStdString();

    trends::RecordingWindow window(loaded.reader, loaded.session);
    window.show();
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("rec.csv — Trends")));
    auto* info = window.findChild<QLabel*>(QStringLiteral("recordingInfo"));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(
        info->text().startsWith(QStringLiteral("rec.csv · link: simulated · Gain: 25 · 3 rows from "
                                               "2026-12-13T11:40:01.423Z to 2026-12-13T11:40:09.100Z")))
        << info->text().toStdString();
    EXPECT_TRUE(info->toolTip().contains(QStringLiteral("circuit 1: currentFactor=2 voltageFactor=25.87")));
    auto* record = window.findChild<QWidget*>(QStringLiteral("recordButton"));
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->isVisible());
    EXPECT_EQ(window.events().count(), 1);
    EXPECT_EQ(window.span(), trends::TimeSpan::All);
    // Two circuits; circuit 1's charge only over the stretch before the pause.
    ASSERT_EQ(window.table().rowCount(), 2);
    EXPECT_TRUE(window.table().tabSeparatedText().contains(QString::fromUtf8("\t0.0005 A·h\t0.0054 W·h\t0:00:01\n")))
        << window.table().tabSeparatedText().toStdString();

    std::ofstream(path, std::ios::app) << "2026-12-13T11:40:10.400Z,8.977,1.25,12,0.5,3.3\n";
    QString error;
    ASSERT_TRUE(window.reload(error)) << error.toStdString();
    EXPECT_EQ(window.recording().rows(), 4U);
    EXPECT_TRUE(info->text().contains(QStringLiteral("4 rows"))) << info->text().toStdString();
}

// The live Trends window's remembered size is its own, whatever recording
// windows were opened and resized meanwhile.
TEST(RecordingWindow, LeavesTheTrendsWindowsSettingsAlone) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("rec.csv")).toStdString();
    std::ofstream(path) << kRecording;
    record::Session live;
    {
        trends::TrendWindow trendsWindow(live, {"simulated"});
        trendsWindow.show();
        trendsWindow.resize(900, 650);
    }
    {
        Loaded loaded = loadRecording(path);
        ASSERT_TRUE(loaded.reader) << loaded.failure.toStdString();
        trends::RecordingWindow recordingWindow(loaded.reader, loaded.session);
        recordingWindow.show();
        recordingWindow.resize(640, 480);
    }
    trends::TrendWindow again(live, {"simulated"});
    EXPECT_EQ(again.size(), QSize(900, 650));
}

// A read done before the dialog's delay leaves no dialog behind: the
// dialog's own timer would otherwise show it, at 0 %, once the delay is up.
TEST(RecordingWindow, AQuickReadShowsNoProgressDialogAfterwards) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("rec.csv")).toStdString();
    std::ofstream(path) << kRecording;
    trends::RecordingLoad loading({path}, nullptr);
    QSignalSpy read(&loading, &trends::RecordingLoad::read);
    ASSERT_TRUE(read.wait(2000));
    QWidget* progress = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("readingProgress")) progress = w;
    }
    ASSERT_NE(progress, nullptr);
    QTest::qWait(400);  // past the dialog's delay of 300 ms
    EXPECT_FALSE(progress->isVisible());
}

TEST(RecordingWindow, AFileThatDoesNotReadFailsWithItsLineAndColumn) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("bad.csv")).toStdString();
    std::ofstream(path) << kRecording << "2026-12-13T11:40:10.400Z,8.977,1.25,twelve,0.5,3.3\n";
    const Loaded loaded = loadRecording(path);
    EXPECT_FALSE(loaded.reader);
    EXPECT_EQ(loaded.failure.toStdString(), path + ":13: column 37: field 4 is not a number");
}

// A .csv dropped on a Trends window opens beside it; anything else is not taken.
TEST(RecordingWindow, ACsvDroppedOnATrendsWindowOpensBesideIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dropped.csv"));
    std::ofstream(path.toStdString()) << kRecording;
    record::Session live;
    trends::TrendWindow window(live, {"simulated"});
    window.show();
    auto* openAction = window.findChild<QAction*>(QStringLiteral("openRecordingAction"));
    ASSERT_NE(openAction, nullptr);
    EXPECT_EQ(openAction->shortcut(), QKeySequence(QKeySequence::Open));
    const auto recordingWindows = [] {
        QList<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("recordingWindow")) found << w;
        }
        return found;
    };
    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt")))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window: the application passes drops on only while a
    // drag of its own is under way.
    QObject& receiver = window;
    receiver.event(&refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData csv;
    csv.setUrls({QUrl::fromLocalFile(path)});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &csv, Qt::LeftButton, Qt::NoModifier);
    receiver.event(&drop);
    for (int i = 0; i < 100 && recordingWindows().isEmpty(); ++i) QTest::qWait(20);
    const QList<QWidget*> opened = recordingWindows();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0]->windowTitle().startsWith(QStringLiteral("dropped.csv")));
    opened[0]->close();  // deleted on close
    QTest::qWait(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(recordingWindows().isEmpty());
}

}  // namespace
