// The window program end to end on the simulated board: the front panel's
// cycles reach the session and the Trends window through the real feed.

#include <gtest/gtest.h>

#include <qcustomplot.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <fstream>

#include "acquire/acquisition.h"
#include "alarms/monitor.h"
#include "app/alarms_dialog.h"
#include "app/window_program.h"
#include "link/controller_link.h"
#include "link/sim/board_model.h"
#include "link/sim/simulated_driver.h"
#include "panel/FormMain.h"
#include "panel/form_view.h"
#include "panel/recording_menu.h"
#include "process_until.h"
#include "record/csv_reader.h"
#include "record/csv_text.h"
#include "station/station.h"
#include "trends/record_file_dialog.h"
#include "trends/recording_bar.h"
#include "trends/recording_options.h"
#include "trends/trace_decimator.h"
#include "trends/trend_plots.h"
#include "trends/trend_window.h"
#include "trends/window_settings.h"

namespace {

constexpr double kBoardSeconds = 20.0;  // the board's frozen clock

class WindowProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The record dialogs' choice outlives a test, as it outlives a run.
        trends::openProgramSettings().remove(QStringLiteral("recording"));
        build();
    }
    void TearDown() override {
        program.reset();
        runStation.reset();
    }

    // Whatever was built before goes first, in the reverse order of building.
    void build() {
        program.reset();
        runStation.reset();
        acquisition.reset();
        link.reset();
        auto board = std::make_shared<boardlink::sim::SimulatedBoard>();
        board->setNoiseCodes(0);
        board->setClock([] { return kBoardSeconds; });
        auto driver = std::make_shared<boardlink::sim::SimulatedDriver>(board);
        driver->setInstantReads(true);
        link = std::make_unique<boardlink::ControllerLink>(driver);
        acquisition = std::make_unique<acquire::Acquisition>(*link);
        runStation = std::make_unique<station::Station>(*acquisition, options);
        program = std::make_unique<app::WindowProgram>(*runStation);
    }
    // The program as the next run finds it, with `options` remembered.
    void reopenWith(const trends::RecordingOptions& options) {
        options.save();
        build();
    }
    // The rows of the Trends window's events list, one text per row.
    QStringList trendEvents() { return program->trends().events().text().split('\n', Qt::SkipEmptyParts); }

    static void wait(int ms) {
        processUntil([] { return false; }, ms);
    }
    panel::FormMain& form() { return program->form(); }
    // A recording as --record starts one, at a path chosen by the test.
    bool recordFromStart(const std::string& path, std::string& error) {
        return runStation->session().startRecording(path, runStation->recordingInfo(), record::ExistingFile::Refuse,
                                                    error);
    }
    bool waitForCycles(std::size_t n) {
        const std::size_t target = program->session().history().size() + n;
        return processUntil([&] { return program->session().history().size() >= target; });
    }
    void startWith(std::initializer_list<int> circuits) {
        for (int n : circuits) panel::ui(form()).circuit(n).check->setChecked(true);
        ASSERT_TRUE(processUntil([&] { return panel::ui(form()).Command_START->isEnabled(); }));
        panel::ui(form()).Command_START->click();
    }
    void pause() {
        panel::ui(form()).Command_PAUSE->click();
        ASSERT_TRUE(processUntil([&] { return link->Thread_Running() == 0; }));
    }
    // The finite points of a trace, and whether it has a break.
    struct Trace {
        std::vector<double> values;
        bool broken = false;
    };
    Trace trace(int circuit, trends::Quantity q) {
        program->trends().redraw();
        Trace t;
        for (const QCPGraphData& d : *program->trends().plots().graphFor(circuit, q)->data()) {
            if (std::isnan(d.value)) {
                t.broken = !t.values.empty();
            } else {
                t.values.push_back(d.value);
            }
        }
        return t;
    }

    std::unique_ptr<boardlink::ControllerLink> link;
    std::unique_ptr<acquire::Acquisition> acquisition;
    // As the window program reads an empty command line.
    station::Options options = [] {
        station::Options o;
        o.linkText = "simulated";
        return o;
    }();
    std::unique_ptr<station::Station> runStation;
    std::unique_ptr<app::WindowProgram> program;
};

}  // namespace

TEST_F(WindowProgramTest, TrendsItemFollowsTheProductPagesAndOpensTheWindow) {
    program->start();
    const QList<QAction*> view = panel::ui(form()).mnuView->actions();
    ASSERT_EQ(view.size(), 2);
    EXPECT_EQ(view[0]->menu(), panel::ui(form()).mnuViewProductPage);
    EXPECT_EQ(view[1]->text(), QString::fromUtf8("Trends\u2026"));
    EXPECT_FALSE(program->trends().isVisible());
    view[1]->trigger();
    EXPECT_TRUE(program->trends().isVisible());
}

// The traces carry the model's loads for the chosen circuits only; a PAUSE
// breaks them, and the statistics follow the session.
// The main window's caption is the instrument's own unless the user picked
// a board by its serial number; the Trends window always names the board.
TEST_F(WindowProgramTest, TheCaptionNamesTheBoardOnlyWhenTheUserPickedOne) {
    struct Case {
        const char* board;
        bool picked;
        QString caption;
        QString trendsTitle;
    };
    const Case cases[] = {
        {"sim", false, "  CURRENT SENSE TECHNIQUES", QString::fromUtf8("Trends \u2014 sim \u2014 currentsense")},
        {"pts/1", false, "  CURRENT SENSE TECHNIQUES", QString::fromUtf8("Trends \u2014 pts/1 \u2014 currentsense")},
        {"FT4ABCD", true, QString::fromUtf8("  CURRENT SENSE TECHNIQUES \u2014 FT4ABCD"),
         QString::fromUtf8("Trends \u2014 FT4ABCD \u2014 currentsense")},
    };
    for (const Case& c : cases) {
        reopenWith({});
        program->nameBoard(c.board, c.picked);
        EXPECT_EQ(form().windowTitle().toStdString(), c.caption.toStdString());
        EXPECT_EQ(program->trends().windowTitle().toStdString(), c.trendsTitle.toStdString());
    }
}

TEST_F(WindowProgramTest, TrendsShowTheModelsLoadsThroughTheRealFeedWithAGapAtPause) {
    program->openTrendsAtStart();
    program->start();
    ASSERT_TRUE(program->trends().isVisible());
    startWith({1, 4, 6});
    ASSERT_TRUE(waitForCycles(3));
    pause();
    wait(1200);  // a gap wider than a pixel column of the minute shown
    panel::ui(form()).Command_START->click();
    ASSERT_TRUE(waitForCycles(3));

    const auto loads = boardlink::sim::BoardModel::loadsAt(kBoardSeconds);
    for (int n : {1, 4, 6}) {
        const auto& model = loads[static_cast<std::size_t>(n - 1)];
        for (const auto& [q, expected] : {std::pair{trends::Quantity::Current, model.current},
                                          std::pair{trends::Quantity::Voltage, model.voltage}}) {
            const Trace t = trace(n, q);
            ASSERT_FALSE(t.values.empty()) << "circuit " << n;
            // The first cycle of a run may hold inputs from before START.
            std::size_t near = 0;
            for (double v : t.values) near += std::abs(v - expected) < 0.006 ? 1 : 0;
            EXPECT_GE(near, t.values.size() - 2) << "circuit " << n;
            EXPECT_TRUE(t.broken) << "circuit " << n << ": the PAUSE shows as a gap";
        }
    }
    for (int n : {2, 3, 5}) EXPECT_TRUE(trace(n, trends::Quantity::Current).values.empty()) << "circuit " << n;
    EXPECT_EQ(program->session().statistics().circuit(1).current.n, program->session().history().size());
}

// --record: the file holds every cycle from the first START on.
TEST_F(WindowProgramTest, RecordingFromStartHoldsTheCyclesOfTheRun) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("run.csv").toStdString();
    std::string error;
    options.recordPath = path;
    program.reset();
    runStation.reset();
    build();
    const station::Result started = runStation->recordFromStart();
    ASSERT_TRUE(started.ok()) << started.problem;
    program->start();
    startWith({2});
    ASSERT_TRUE(waitForCycles(4));
    pause();
    QCoreApplication::processEvents();
    const auto rec = record::readRecordingFile(path, error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->rows.size(), program->session().history().size());
    EXPECT_EQ(rec->columns.back(), "V2_V");

    runStation->session().stopRecording();
    const station::Result again = runStation->recordFromStart();
    EXPECT_EQ(again.failure, station::Failure::CannotRecord) << "an existing file is never replaced";
    EXPECT_EQ(station::exitStatus(again.failure, station::Program::Window), 5);
}

// File, Alarms… arms a rules file; a stop action pauses the run as PAUSE
// does, and a bad file arms nothing and keeps what was armed.
TEST_F(WindowProgramTest, AlarmsFromAFileStopTheRunAsPauseDoes) {
    program->start();
    const QList<QAction*> file = panel::ui(form()).mnuFile->actions();
    EXPECT_TRUE(std::find(file.begin(), file.end(), program->alarmsItem()) != file.end());
    QTemporaryDir dir;
    const std::string good = dir.filePath("good.json").toStdString();
    const std::string bad = dir.filePath("bad.json").toStdString();
    {
        std::ofstream(good) << R"({"version": 1, "rules": [{"name": "any current", "circuit": 1,
            "quantity": "current", "above": -1000, "for_cycles": 2, "actions": ["event", "stop"]}]})";
        std::ofstream(bad) << R"({"version": 1, "rules": [{"name": "x", "circuit": 1, "quantity": "current"}]})";
    }
    std::string error;
    ASSERT_TRUE(program->loadAlarmsFile(good, error)) << error;
    EXPECT_FALSE(program->loadAlarmsFile(bad, error));
    EXPECT_EQ(error, bad + ": rule 1 (\"x\") above: missing (a rule needs above, below or band)");
    ASSERT_NE(program->alarms(), nullptr);
    ASSERT_EQ(program->alarms()->rules().rules().size(), 1U);

    startWith({1});
    ASSERT_TRUE(processUntil([&] { return acquisition->runState() == acquire::RunState::Paused; }));
    EXPECT_FALSE(panel::ui(form()).Command_PAUSE->isEnabled());
    EXPECT_TRUE(panel::ui(form()).Command_START->isEnabled());
    ASSERT_EQ(program->alarms()->events().size(), 1U);
    EXPECT_EQ(program->alarms()->events()[0].name, "any current");
    EXPECT_EQ(program->session().history().size(), 2U);

    // The Trends window lists the event and marks it on the time axis.
    trends::EventList& events = program->trends().events();
    ASSERT_EQ(events.count(), 1);
    const QStringList cells = events.text().trimmed().split(QLatin1Char('\t'));
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[1], QStringLiteral("any current fired"));
    EXPECT_EQ(cells[2], QStringLiteral("1"));
    EXPECT_EQ(cells[3].toStdString(), record::singleText(static_cast<float>(program->alarms()->events()[0].value)));
    int lines = 0;
    for (int i = 0; i < program->trends().plots().itemCount(); ++i) {
        // Hidden lines are the cursors, waiting to be shown.
        auto* line = qobject_cast<QCPItemStraightLine*>(program->trends().plots().item(i));
        if (line != nullptr && line->visible()) {
            ++lines;
            EXPECT_DOUBLE_EQ(line->point1->coords().x(), program->session().history().newest().utcSeconds);
        }
    }
    EXPECT_EQ(lines, 2);  // through the current plot and the voltage plot
}

// File, Alarms… shows the rules armed, each with its state and last event,
// follows them while open, and clears and reloads them.
TEST_F(WindowProgramTest, TheAlarmsDialogShowsEachRuleWithItsStateAndClearsAndReloadsThem) {
    program->start();
    QTemporaryDir dir;
    const std::string path = dir.filePath("rules.json").toStdString();
    std::ofstream(path) << R"({"version": 1, "rules": [
        {"name": "any current", "circuit": 1, "quantity": "current", "above": -1000},
        {"name": "rail", "circuit": 1, "quantity": "voltage", "above": 1000, "below": -5, "for_cycles": 3}]})";
    std::string error;
    ASSERT_TRUE(program->loadAlarmsFile(path, error)) << error;
    program->alarmsItem()->trigger();
    app::AlarmsDialog& dialog = program->alarmsDialog();
    ASSERT_TRUE(dialog.isVisible());
    QTableWidget& table = dialog.table();
    const auto row = [&table](int r) {
        QStringList cells;
        for (int c = 0; c < table.columnCount(); ++c) cells << table.item(r, c)->text();
        return cells;
    };
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(row(0), (QStringList{"any current", "1", "current", "above -1000", "armed", "none"}));
    EXPECT_EQ(row(1), (QStringList{"rail", "1", "voltage", "outside -5 to 1000 for 3 cycles", "armed", "none"}));

    startWith({1});
    ASSERT_TRUE(processUntil([&] { return table.item(0, 4)->text() == "firing"; }));
    const alarms::Event fired = program->alarms()->events().back();
    EXPECT_EQ(row(0)[5].toStdString(),
              "fired " + record::utcText(fired.utcMs) + " " + record::singleText(static_cast<float>(fired.value)));
    EXPECT_EQ(row(1)[4], "armed");

    auto* clear = dialog.findChild<QPushButton*>(QStringLiteral("clearAlarms"));
    auto* reload = dialog.findChild<QPushButton*>(QStringLiteral("reloadAlarms"));
    ASSERT_TRUE(clear && reload);
    clear->click();
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_TRUE(program->alarms()->rules().empty());
    EXPECT_FALSE(clear->isEnabled());
    wait(100);  // cycles go on and fire nothing
    EXPECT_EQ(program->alarms()->events().back().utcMs, fired.utcMs);

    reload->click();
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(row(0)[4], "armed");  // states start afresh
    EXPECT_EQ(program->alarmsPath(), path);
}

// The window takes --rotate and --min-free as the logger reads them; a bad
// one changes nothing.
TEST_F(WindowProgramTest, RecordingLimitsFromTheCommandLineAreReadAsTheLoggerReadsThem) {
    std::string error;
    ASSERT_TRUE(program->setRecordingLimits("15m", "", error)) << error;
    EXPECT_EQ(program->recordingOptions().rotation, "15m");
    EXPECT_FALSE(program->setRecordingLimits("5x", "200MB", error));
    EXPECT_EQ(error, "--rotate '5x' is neither a period such as 1h or 1d nor a size such as 100MB");
    EXPECT_FALSE(program->setRecordingLimits("", "1h", error));
    EXPECT_EQ(error, "--min-free '1h' is not a size such as 500KB, 200MB or 1GB");
    EXPECT_EQ(program->recordingOptions().rotation, "15m");
    EXPECT_EQ(program->recordingOptions().minFree, "");

    // A rotating recording from the start: the file is named after its start.
    QTemporaryDir dir;
    ASSERT_TRUE(recordFromStart(dir.filePath("run.csv").toStdString(), error)) << error;
    EXPECT_TRUE(QRegularExpression(R"(^run-\d{8}T\d{6}\.\d{3}Z\.csv$)")
                    .match(QFileInfo(QString::fromStdString(program->session().fileName())).fileName())
                    .hasMatch())
        << program->session().fileName();
}

// File, Record to CSV… asks for rotation and free space in the save dialog,
// keeps it open on a text the command line would refuse, records with what
// was chosen, and remembers the choice for the next run.
TEST_F(WindowProgramTest, RecordToCsvAsksForRotationAndFreeSpaceAndRemembersTheChoice) {
    program->start();
    QTemporaryDir dir;
    QString problem;
    bool stayedOpen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<trends::RecordFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll.stop();
        dialog->findChild<QComboBox*>("rotation")->setCurrentText("1x");
        // Typed, as a user would: the dialog keeps its suggestion while the
        // field has the focus.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(dir.filePath("bench.csv"));
        dialog->accept();
        stayedOpen = dialog->isVisible();
        problem = dialog->problem();
        dialog->findChild<QComboBox*>("rotation")->setCurrentText("1h");
        dialog->findChild<QComboBox*>("minFree")->setCurrentText("1KB");
        dialog->accept();
    });
    poll.start(20);
    program->recordingMenu().recordItem()->trigger();

    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(problem.toStdString(), "New file at: '1x' is neither a period such as 1h or 1d nor a size such as 100MB");
    ASSERT_TRUE(program->session().recording());
    const QFileInfo file(QString::fromStdString(program->session().fileName()));
    EXPECT_EQ(file.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(QRegularExpression(R"(^bench-\d{8}T\d{6}\.\d{3}Z\.csv$)").match(file.fileName()).hasMatch())
        << file.fileName().toStdString();
    const trends::RecordingOptions remembered = trends::RecordingOptions::load();
    EXPECT_EQ(remembered.rotation, "1h");
    EXPECT_EQ(remembered.minFree, "1KB");
    EXPECT_EQ(remembered.folder, file.absolutePath());

    // The next run starts from the choice.
    reopenWith(trends::RecordingOptions::load());
    EXPECT_EQ(program->recordingOptions().rotation, "1h");
    trends::RecordFileDialog next(nullptr, "Record to CSV", program->recordingOptions());
    EXPECT_EQ(next.findChild<QComboBox*>("minFree")->currentText(), "1KB");
    EXPECT_EQ(next.directory().absolutePath().toStdString(), file.absolutePath().toStdString());
}

// A minimum no file system can offer stops the recording before its first
// row: the user hears of it in both windows and as an event, and the run
// goes on.
TEST_F(WindowProgramTest, TheDiskGuardStopsTheRecordingWithAMessageWhileTheRunGoesOn) {
    QStringList messages;
    program->recordingMenu().setNotifier(
        [&](const QString& title, const QString& text) { messages << title + ": " + text; });
    QTemporaryDir dir;
    const std::string path = dir.filePath("guarded.csv").toStdString();
    std::string error;
    ASSERT_TRUE(program->setRecordingLimits("", "999999GB", error)) << error;
    ASSERT_TRUE(recordFromStart(path, error)) << error;
    program->start();
    startWith({1});
    ASSERT_TRUE(waitForCycles(3));
    EXPECT_FALSE(program->session().recording());
    ASSERT_TRUE(processUntil([&] { return !messages.isEmpty(); }));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Recording stopped: Recording to " + QString::fromStdString(path) +
                                       " stopped: its file system has "))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(" left, under the 999999000 MB kept free; the cycle of "))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(" and those after it are not in it. Acquisition goes on."))
        << messages[0].toStdString();

    program->trends().recordingBar().refresh();
    const QString status = program->trends().findChild<QLabel*>("recordingStatus")->text();
    EXPECT_EQ(status, messages[0].mid(QStringLiteral("Recording stopped: ").size()));
    const QStringList events = trendEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].endsWith("\trecording stopped (free space)\t\tguarded.csv")) << events[0].toStdString();

    // Not even the header, which goes out with the first row.
    EXPECT_EQ(QFileInfo(QString::fromStdString(path)).size(), 0);
    ASSERT_TRUE(waitForCycles(2)) << "acquisition goes on";
}

// The record action of an alarm starts a recording when none runs: in the
// folder of the last recording chosen, named after its start like a rotated
// file, with the rotation in force. When the file cannot be made, the event
// says why.
TEST_F(WindowProgramTest, TheRecordActionRecordsBesideTheLastRecordingOrSaysWhyNot) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("runs"));
    { std::ofstream(dir.filePath("a-file").toStdString()) << "not a folder\n"; }
    const QString runs = QFileInfo(dir.filePath("runs")).absoluteFilePath();
    // With no folder remembered, the user's Documents folder, made if need be.
    const QString home = QFileInfo(dir.path()).absoluteFilePath() + "/home";
    struct HomeKept {
        QByteArray home = qgetenv("HOME");
        ~HomeKept() { qputenv("HOME", home); }
    } kept;
    qputenv("HOME", home.toLocal8Bit());
    struct Case {
        QString folder;    // remembered
        QString rotation;  // remembered
        QString landsIn;   // empty: no file can be made
    };
    const Case cases[] = {
        {runs, "", runs},
        {runs, "1d", runs},
        {"", "", home + "/Documents"},
        {dir.filePath("a-file/runs"), "", ""},
    };
    const std::string rules = dir.filePath("rules.json").toStdString();
    std::ofstream(rules) << R"({"version": 1, "rules": [{"name": "start it", "circuit": 2,
        "quantity": "current", "above": -1000, "actions": ["event", "record"]}]})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString() + " " + c.rotation.toStdString());
        for (const QString& name : QDir(runs).entryList(QDir::Files)) QDir(runs).remove(name);
        reopenWith({c.rotation, "", c.folder});
        std::string error;
        ASSERT_TRUE(program->loadAlarmsFile(rules, error)) << error;
        program->start();
        startWith({2});
        ASSERT_TRUE(waitForCycles(3));
        pause();

        const std::deque<alarms::Event>& events = program->alarms()->events();
        ASSERT_EQ(events.size(), 2U);
        EXPECT_EQ(events[1].kind, alarms::Event::Kind::Note);
        if (c.landsIn.isEmpty()) {
            EXPECT_FALSE(program->session().recording());
            EXPECT_EQ(events[1].text.rfind("recording not started: ", 0), 0U) << events[1].text;
            EXPECT_NE(events[1].text.find("a-file/runs"), std::string::npos) << events[1].text;
            continue;
        }
        const QStringList files = QDir(c.landsIn).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(QRegularExpression(R"(^currentsense-\d{8}T\d{6}\.\d{3}Z\.csv$)").match(files[0]).hasMatch())
            << files[0].toStdString();
        const std::string path = QDir(c.landsIn).filePath(files[0]).toStdString();
        EXPECT_EQ(events[1].text, "recording started: " + path);
        EXPECT_TRUE(
            trendEvents().last().endsWith("start it: recording started: " + QString::fromStdString(path) + "\t2\t"))
            << trendEvents().last().toStdString();
        // From the cycle after the one that fired.
        const auto rec = record::readRecordingFile(path, error);
        ASSERT_TRUE(rec) << error;
        EXPECT_EQ(rec->rows.size(), program->session().history().size() - 1);
    }
}
