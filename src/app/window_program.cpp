#include "app/window_program.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <chrono>

#include "acquire/acquisition.h"
#include "alarms/monitor.h"
#include "alarms/rules_file.h"
#include "app/alarms_dialog.h"
#include "panel/FormMain.h"
#include "panel/recording_menu.h"
#include "record/csv_text.h"
#include "record/rotation.h"
#include "station/station.h"
#include "trends/record_file_dialog.h"
#include "trends/recording_bar.h"
#include "trends/recording_load.h"
#include "trends/trend_window.h"

namespace app {
namespace {

constexpr trends::LimitNames kOptionNames{"--rotate", "--min-free"};

}  // namespace

WindowProgram::WindowProgram(station::Station& station)
    : station_(station),
      form_(std::make_unique<panel::FormMain>(station.acquisition())),
      trends_(std::make_unique<trends::TrendWindow>(station.session(), station.recordingInfo())) {
    recordingMenu_ = new panel::RecordingMenu(*form_, session(), station_.recordingInfo());

    // After the product pages, as the last item of the window's View menu.
    trendsItem_ = new QAction(QStringLiteral("Trends…"), this);
    form_->addViewItem(trendsItem_);
    connect(trendsItem_, &QAction::triggered, this, &WindowProgram::showTrends);

    alarmsItem_ = new QAction(QStringLiteral("Alarms…"), this);
    // A recording opens beside the live run, in a window of its own.
    auto* openRecordingItem = new QAction(QStringLiteral("Open recording…"), this);
    openRecordingItem->setObjectName(QStringLiteral("openRecordingItem"));
    connect(openRecordingItem, &QAction::triggered, this, [this] {
        std::vector<std::string> paths;
        for (const QString& path :
             QFileDialog::getOpenFileNames(form_.get(), QStringLiteral("Open recording"), QString(),
                                           QStringLiteral("Recordings (*.csv);;All files (*)"))) {
            paths.push_back(path.toStdString());
        }
        if (!paths.empty()) trends::openRecording(paths, form_.get());
    });
    form_->insertFileItems({openRecordingItem, alarmsItem_});
    form_->insertFileSeparator();
    alarmsDialog_ = new AlarmsDialog(*this, form_.get());
    connect(alarmsItem_, &QAction::triggered, this, [this] {
        alarmsDialog_->refresh();
        alarmsDialog_->show();
        alarmsDialog_->raise();
        alarmsDialog_->activateWindow();
    });

    recordingOptions_ = trends::RecordingOptions::load();
    std::string error;
    if (const std::optional<trends::RecordingLimits> limits =
            trends::readLimits(recordingOptions_, kOptionNames, error)) {
        applyLimits(*limits);
    } else {
        // A settings file edited by hand: one file and no guard, and the
        // dialog shows empty fields, rather than a refusal at every start.
        recordingOptions_.rotation.clear();
        recordingOptions_.minFree.clear();
        applyLimits({});
    }
    recordingMenu_->setRecordChooser([this] {
        const std::optional<trends::ChosenCsvFile> file = askRecordingFile(form_.get());
        return file ? file->path : QString();
    });
    trends_->recordingBar().setChooser([this](QWidget* parent) { return askRecordingFile(parent); });
    // Beside the menu, which tells the user itself.
    session().watchStops(this, [this](const record::RecordingStop& stop) { recordingStopped(stop); });

    connect(&station_, &station::Station::cycleAdded, trends_.get(), &trends::TrendWindow::cycleAdded);
    connect(&station_, &station::Station::alarmEventAdded, this, &WindowProgram::showAlarmEvent);
    connect(&station_, &station::Station::alarmEventAdded, this, &WindowProgram::alarmEventAdded);
    watchAlarms();
    connect(form_.get(), &panel::FormMain::unloaded, this, [this] {
        trends_->close();
        emit finished();
    });
}

void WindowProgram::nameBoard(const std::string& board, bool pickedByUser) {
    const QString name = QString::fromStdString(board);
    if (pickedByUser) form_->setWindowTitle(form_->windowTitle() + QStringLiteral(" \u2014 ") + name);
    trends_->setWindowTitle(QStringLiteral("Trends \u2014 %1 \u2014 currentsense").arg(name));
}

record::Session& WindowProgram::session() { return station_.session(); }
const alarms::Monitor* WindowProgram::alarms() const { return station_.alarms(); }
const std::string& WindowProgram::alarmsPath() const { return station_.alarmsPath(); }

// The record action of the alarms records where the user recorded last.
void WindowProgram::watchAlarms() {
    if (alarms::Monitor* monitor = station_.alarms())
        monitor->setRecordStarter([this](std::string& error) { return startRecordingForAlarm(error); });
}

bool WindowProgram::loadAlarmsFile(const std::string& path, std::string& error) {
    alarms::RulesLoad load = alarms::loadRules(path);
    if (!load.rules) {
        error = load.error;
        return false;
    }
    alarms::AlarmOptions options;
    options.rules = std::move(*load.rules);
    options.settings.info = station_.recordingInfo();
    station_.armAlarms(std::move(options), path);
    watchAlarms();
    return true;
}

void WindowProgram::clearAlarms() {
    if (alarms::Monitor* monitor = station_.alarms()) monitor->arm({});
}

void WindowProgram::showAlarmEvent(const alarms::Event& event) {
    trends::TrendEvent shown;
    shown.utcSeconds = static_cast<double>(event.utcMs) / 1000.0;
    shown.circuit = event.circuit;
    switch (event.kind) {
        case alarms::Event::Kind::Fired:
        case alarms::Event::Kind::Cleared:
            shown.name =
                QString::fromStdString(event.name) +
                (event.kind == alarms::Event::Kind::Fired ? QStringLiteral(" fired") : QStringLiteral(" cleared"));
            shown.value = QString::fromStdString(record::singleText(static_cast<float>(event.value)));
            break;
        case alarms::Event::Kind::Note:
            shown.name = QString::fromStdString(event.name + ": " + event.text);
            shown.marked = false;
            break;
    }
    trends_->addEvent(shown);
}

// The station outlives the program's windows: its late steps must no longer
// reach a Trends window that is going.
WindowProgram::~WindowProgram() {
    disconnect(&station_, nullptr, this, nullptr);
    disconnect(&station_, nullptr, trends_.get(), nullptr);
    session().unwatchStops(this);
    if (alarms::Monitor* monitor = station_.alarms()) monitor->setRecordStarter({});
    trends_.reset();
    form_.reset();
}

bool WindowProgram::setRecordingLimits(const std::string& rotate, const std::string& minFree, std::string& error) {
    trends::RecordingOptions options = recordingOptions_;
    if (!rotate.empty()) options.rotation = QString::fromStdString(rotate);
    if (!minFree.empty()) options.minFree = QString::fromStdString(minFree);
    const std::optional<trends::RecordingLimits> limits = trends::readLimits(options, kOptionNames, error);
    if (!limits) return false;
    recordingOptions_ = options;
    applyLimits(*limits);
    return true;
}

void WindowProgram::applyLimits(const trends::RecordingLimits& limits) {
    limits_ = limits;
    session().setRotation(limits.rotation);
    session().setDiskGuard(limits.minFreeBytes);
}

// Both record dialogs: the choice is remembered for the next run, and the
// folder for the record action of the alarms.
std::optional<trends::ChosenCsvFile> WindowProgram::askRecordingFile(QWidget* parent) {
    const std::optional<trends::RecordingChoice> choice =
        trends::askRecordingFile(parent, QStringLiteral("Record to CSV"), recordingOptions_);
    if (!choice) return std::nullopt;
    std::string error;
    const std::optional<trends::RecordingLimits> limits = trends::readLimits(choice->options, kOptionNames, error);
    if (!limits) return std::nullopt;  // the dialog does not close on a bad text
    recordingOptions_ = choice->options;
    recordingOptions_.save();
    applyLimits(*limits);
    return choice->file;
}

// Called inside the collect step. The run goes on; the user hears of it in
// the main window (from the menu), in the Trends window's recording line and
// as an event.
void WindowProgram::recordingStopped(const record::RecordingStop& stop) {
    const QString cause = stop.cause == record::RecordingStop::Cause::DiskGuard ? QStringLiteral("free space")
                                                                                : QStringLiteral("write failed");
    const QString text = QString::fromStdString(stop.message);
    trends_->recordingBar().showStopped(
        text.startsWith(QStringLiteral("Recording ")) ? text : QStringLiteral("Recording stopped: ") + text);
    trends::TrendEvent event;
    const record::Session& session = station_.session();
    event.utcSeconds = session.history().size() > 0
                           ? session.history().newest().utcSeconds
                           : static_cast<double>(record::utcMilliseconds(std::chrono::system_clock::now())) / 1000.0;
    event.name = QStringLiteral("recording stopped (%1)").arg(cause);
    event.value = QFileInfo(QString::fromStdString(session.fileName())).fileName();
    trends_->addEvent(event);
}

// The record action of an alarm: beside the last recording the user chose,
// else in their Documents folder, named after its start as a rotating
// recording's files are, with the rotation and free space in force.
bool WindowProgram::startRecordingForAlarm(std::string& error) {
    QString folder = recordingOptions_.folder;
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty()) {
            error = "no folder to record to: no recording chosen yet and no Documents folder";
            return false;
        }
        QDir().mkpath(folder);
    }
    const std::string base = QDir(folder).filePath(QStringLiteral("currentsense.csv")).toStdString();
    // A rotating recording names its first file after its start itself.
    const std::string path =
        limits_.rotation.kind != record::Rotation::Kind::None
            ? base
            : record::rotatedFileName(base, record::utcMilliseconds(std::chrono::system_clock::now()));
    return session().startRecording(path, station_.recordingInfo(), record::ExistingFile::Refuse, error);
}

void WindowProgram::start() {
    form_->Form_Load();
    const bool identified = station_.acquisition().isIdentified();
    if (identified) station_.applyStartSettings();
    form_->show();
    if (trendsAtStart_ && identified) showTrends();
}

void WindowProgram::showTrends() {
    trends_->show();
    trends_->raise();
    trends_->activateWindow();
}

}  // namespace app
