#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <fstream>
#include <vector>

#include "form_fixture.h"
#include "panel/form_view.h"
#include "panel/recording_menu.h"
#include "record/csv_reader.h"
#include "record/session.h"

namespace {

// The window with the File menu's recording and calibration items, a
// session fed by the window's cycles, and no dialogs: the chooser answers
// with `nextPath` and messages are collected.
class RecordingMenuTest : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        panel::FormMain& f = load();
        QObject::connect(&f.acquisition(), &acquire::Acquisition::cycleCompleted, &f, [this](const record::Cycle& c) {
            session.add(c);
            ++cycles;
        });
        menu = new panel::RecordingMenu(f, session, record::RecordingInfo{"simulated"});
        menu->setFileChooser({[this](const QString&, const QString&) { return nextPath; },
                              [this](const QString&, const QString&) { return nextPath; }});
        menu->setNotifier([this](const QString& title, const QString& text) { messages << title + ": " + text; });
    }
    void TearDown() override {
        FormFixture::TearDown();  // the window owns the menu
    }
    void startAcquiring(std::initializer_list<int> circuits) {
        for (int n : circuits) panel::ui(*form).circuit(n).check->setChecked(true);
        ASSERT_TRUE(processUntil([&] { return panel::ui(*form).Command_START->isEnabled(); }));
        panel::ui(*form).Command_START->click();
    }
    bool waitForCycles(int n) {
        const int target = cycles + n;
        return processUntil([&] { return cycles >= target; });
    }
    QString pathFor(const char* name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    record::Session session{1024};
    panel::RecordingMenu* menu = nullptr;
    QString nextPath;
    QStringList messages;
    int cycles = 0;
};

}  // namespace

TEST_F(RecordingMenuTest, ItemsStandBeforeExitAndStopIsEnabledOnlyWhileRecording) {
    QStringList texts;
    for (QAction* a : panel::ui(*form).mnuFile->actions()) texts << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(texts.join("|"), "Record to CSV…|Stop recording|-|Save calibration…|Load calibration…|-|Exit");
    EXPECT_FALSE(menu->stopItem()->isEnabled());
    nextPath = pathFor("run.csv");
    menu->recordItem()->trigger();
    EXPECT_TRUE(menu->stopItem()->isEnabled());
    menu->stopItem()->trigger();
    EXPECT_FALSE(menu->stopItem()->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// Recording chosen before START begins with the first cycle and holds the
// chosen circuits' columns; Stop ends the file on a whole row.
TEST_F(RecordingMenuTest, RecordsTheChosenCircuitsFromTheNextStartUntilStopped) {
    nextPath = pathFor("run.csv");
    menu->recordItem()->trigger();
    startAcquiring({2, 5});
    ASSERT_TRUE(waitForCycles(3));
    menu->stopItem()->trigger();
    ASSERT_TRUE(waitForCycles(1)) << "acquisition goes on after the recording";

    std::string error;
    const auto rec = record::readRecordingFile(nextPath.toStdString(), error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->columns, (std::vector<std::string>{"time_utc", "elapsed_s", "I2_A", "V2_V", "I5_A", "V5_V"}));
    EXPECT_GE(rec->rows.size(), 3u);
    EXPECT_LE(rec->rows.size(), static_cast<std::size_t>(cycles - 1));
    EXPECT_EQ(rec->headerValue("link").value_or(""), "simulated");
}

// A recording that cannot go on stops with a message once the collect step
// is over; acquisition is not disturbed.
TEST_F(RecordingMenuTest, FullDiskStopsTheRecordingWithAMessageAndAcquisitionGoesOn) {
    ASSERT_TRUE(menu->startRecording("/dev/full", record::ExistingFile::Replace));
    startAcquiring({1});
    ASSERT_TRUE(processUntil([&] { return !messages.isEmpty(); }));
    EXPECT_TRUE(messages.front().startsWith("Recording stopped: ")) << messages.front().toStdString();
    EXPECT_FALSE(menu->stopItem()->isEnabled());
    EXPECT_TRUE(waitForCycles(2));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(RecordingMenuTest, AnExistingFileIsNotReplacedUnlessTheUserChoseIt) {
    const QString path = pathFor("kept.csv");
    std::ofstream(path.toStdString()) << "precious\n";
    EXPECT_FALSE(menu->startRecording(path, record::ExistingFile::Refuse));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith("Recording not started: "));
    std::ifstream in(path.toStdString());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "precious");
}

// Record to CSV… and Save calibration… aimed at the file being recorded (by
// a link to it) are refused with a message; the recording goes on whole.
TEST_F(RecordingMenuTest, SavesAimedAtTheRecordedFileAreRefused) {
    const QString live = pathFor("live.csv");
    ASSERT_TRUE(menu->startRecording(live, record::ExistingFile::Refuse));
    startAcquiring({1});
    ASSERT_TRUE(waitForCycles(2));
    ASSERT_TRUE(QFile::link(live, pathFor("link.csv")));
    const qint64 size = QFileInfo(live).size();
    ASSERT_GT(size, 0);
    const QString refusal =
        pathFor("link.csv") + " is the file being recorded. Nothing was written to it; choose another file.";

    nextPath = pathFor("link.csv");
    menu->recordItem()->trigger();
    menu->saveCalibrationItem()->trigger();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "Recording not started: " + refusal);
    EXPECT_EQ(messages[1], "Calibration not saved: " + refusal);
    EXPECT_GE(QFileInfo(live).size(), size);
    EXPECT_TRUE(QFileInfo(live).isFile());
    EXPECT_TRUE(QFileInfo(pathFor("link.csv")).isSymLink());
    EXPECT_TRUE(session.recording());

    ASSERT_TRUE(waitForCycles(1));
    menu->stopItem()->trigger();
    std::string error;
    const auto rec = record::readRecordingFile(live.toStdString(), error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->rows.size(), session.rowsWritten());
    EXPECT_GE(rec->rows.size(), 3u);
}

// Save, change, load: the panel's words come back, the gain list shows the
// loaded gain; a bad file changes nothing and names its field.
TEST_F(RecordingMenuTest, CalibrationSavesAndLoadsAndABadFileChangesNothing) {
    const record::Calibration factory = form->acquisition().calibration();
    record::Calibration changed = factory;
    changed.currentFactor[0] = 2.5f;
    changed.voltageOffset[5] = -0.125f;
    changed.gain = 25.0f;
    form->acquisition().setCalibration(changed);
    nextPath = pathFor("cal.json");
    menu->saveCalibrationItem()->trigger();
    form->acquisition().setCalibration(factory);
    menu->loadCalibrationItem()->trigger();
    EXPECT_EQ(form->state().I1_constant, 2.5f);
    EXPECT_EQ(form->state().V6_VOS, -0.125f);
    EXPECT_EQ(form->state().Gain, 25.0f);
    EXPECT_EQ(panel::ui(*form).Combo1->currentIndex(), 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

    std::string text;
    {
        std::ifstream in(nextPath.toStdString());
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto at = text.find("\"voltageOffset\"");
    ASSERT_NE(at, std::string::npos);
    text.insert(text.find(':', at) + 1, "1e39,\"x\":");  // circuit 1's voltage offset out of range
    std::ofstream(nextPath.toStdString()) << text;
    form->acquisition().setCalibration(factory);
    menu->loadCalibrationItem()->trigger();
    EXPECT_EQ(form->state().I1_constant, 2.0f) << "nothing loaded";
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains("voltageOffset")) << messages.front().toStdString();
}
