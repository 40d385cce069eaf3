#include "app/window_program.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <chrono>

#include "acquire/acquisition.h"
#include "acquire/session_feed.h"
#include "alarms/rules_file.h"
#include "app/alarms_dialog.h"
#include "panel/FormMain.h"
#include "panel/recording_menu.h"
#include "record/csv_text.h"
#include "record/rotation.h"
#include "trends/record_file_dialog.h"
#include "trends/recording_bar.h"
#include "trends/recording_load.h"
#include "trends/trend_window.h"

namespace app {
namespace {

constexpr trends::LimitNames kOptionNames{"--rotate", "--min-free"};

}  // namespace

WindowProgram::WindowProgram(acquire::Acquisition& acquisition, record::RecordingInfo info)
    : acquisition_(acquisition),
      info_(info),
      form_(std::make_unique<panel::FormMain>(acquisition)),
      trends_(std::make_unique<trends::TrendWindow>(session_, info)) {
    recordingMenu_ = new panel::RecordingMenu(*form_, session_, info);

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
    // In place of the menu's own handler: the Trends window hears of it too.
    session_.setErrorHandler(
        [this](const std::string& message) { recordingStopped(message, QStringLiteral("write failed")); });

    connect(&acquisition_, &acquire::Acquisition::cycleCompleted, this, &WindowProgram::feed);
    acquire::markRunEvents(acquisition_, session_, this);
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

void WindowProgram::armAlarms(alarms::AlarmOptions options, std::string path) {
    alarmsPath_ = std::move(path);
    // Connected after feed(): an alarm sees the cycle in the session.
    alarms_ = std::make_unique<alarms::Monitor>(acquisition_, session_, options.settings);
    alarms_->arm(std::move(options.rules));
    alarms_->setRecordStarter([this](std::string& error) { return startRecordingForAlarm(error); });
    connect(alarms_.get(), &alarms::Monitor::eventAdded, this, &WindowProgram::showAlarmEvent);
    connect(alarms_.get(), &alarms::Monitor::eventAdded, this, &WindowProgram::alarmEventAdded);
}

bool WindowProgram::loadAlarmsFile(const std::string& path, std::string& error) {
    alarms::RulesLoad load = alarms::loadRules(path);
    if (!load.rules) {
        error = load.error;
        return false;
    }
    if (alarms_) {
        alarms_->arm(std::move(*load.rules));
        alarmsPath_ = path;
    } else {
        alarms::AlarmOptions options;
        options.rules = std::move(*load.rules);
        options.settings.info = info_;
        armAlarms(std::move(options), path);
    }
    return true;
}

void WindowProgram::clearAlarms() {
    if (alarms_) alarms_->arm({});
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

// The run outlives the program's windows: its late steps must no longer feed
// a session and a Trends window that are going.
WindowProgram::~WindowProgram() {
    disconnect(&acquisition_, &acquire::Acquisition::cycleCompleted, this, &WindowProgram::feed);
    if (alarms_) alarms_->windDown();
    alarms_.reset();
    trends_.reset();
    form_.reset();
}

bool WindowProgram::recordFromStart(const std::string& path, std::string& error) {
    return session_.startRecording(path, info_, record::ExistingFile::Refuse, error);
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
    session_.setRotation(limits.rotation);
    session_.setDiskGuard(limits.minFreeBytes, [this](const std::string& message) {
        recordingStopped(message, QStringLiteral("free space"));
    });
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
// the main window, in the Trends window's recording line and as an event.
void WindowProgram::recordingStopped(const std::string& message, const QString& cause) {
    recordingMenu_->showRecordingStopped(message);
    const QString text = QString::fromStdString(message);
    trends_->recordingBar().showStopped(
        text.startsWith(QStringLiteral("Recording ")) ? text : QStringLiteral("Recording stopped: ") + text);
    trends::TrendEvent event;
    event.utcSeconds = session_.history().size() > 0
                           ? session_.history().newest().utcSeconds
                           : static_cast<double>(record::utcMilliseconds(std::chrono::system_clock::now())) / 1000.0;
    event.name = QStringLiteral("recording stopped (%1)").arg(cause);
    event.value = QFileInfo(QString::fromStdString(session_.fileName())).fileName();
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
    return session_.startRecording(path, info_, record::ExistingFile::Refuse, error);
}

void WindowProgram::loadCalibrationAtStart(const record::Calibration& calibration) {
    calibrationAtStart_ = std::make_unique<record::Calibration>(calibration);
}

void WindowProgram::start() {
    form_->Form_Load();
    const bool identified = acquisition_.isIdentified();
    if (calibrationAtStart_ && identified) recordingMenu_->applyCalibration(*calibrationAtStart_);
    form_->show();
    if (trendsAtStart_ && identified) showTrends();
}

void WindowProgram::showTrends() {
    trends_->show();
    trends_->raise();
    trends_->activateWindow();
}

void WindowProgram::feed(const record::Cycle& cycle) {
    session_.add(cycle);
    trends_->cycleAdded(cycle);
}

}  // namespace app
