#include "app/window_program.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>

#include "acquire/acquisition.h"
#include "acquire/session_feed.h"
#include "alarms/rules_file.h"
#include "panel/FormMain.h"
#include "panel/recording_menu.h"
#include "record/csv_text.h"
#include "trends/trend_window.h"

namespace app {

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
    form_->insertFileItems({alarmsItem_});
    form_->insertFileSeparator();
    connect(alarmsItem_, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getOpenFileName(form_.get(), QStringLiteral("Alarms"), QString(),
                                                          QStringLiteral("Alarm rules (*.json);;All files (*)"));
        std::string error;
        if (!path.isEmpty() && !loadAlarmsFile(path.toStdString(), error)) {
            QMessageBox::warning(form_.get(), QStringLiteral("Alarms"), QString::fromStdString(error));
        }
    });

    connect(&acquisition_, &acquire::Acquisition::cycleCompleted, this, &WindowProgram::feed);
    acquire::markRunEvents(acquisition_, session_, this);
    connect(form_.get(), &panel::FormMain::unloaded, this, [this] {
        trends_->close();
        emit finished();
    });
}

void WindowProgram::armAlarms(alarms::AlarmOptions options) {
    // Connected after feed(): an alarm sees the cycle in the session.
    alarms_ = std::make_unique<alarms::Monitor>(acquisition_, session_, options.settings);
    alarms_->arm(std::move(options.rules));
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
    } else {
        alarms::AlarmOptions options;
        options.rules = std::move(*load.rules);
        options.settings.info = info_;
        armAlarms(std::move(options));
    }
    return true;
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

void WindowProgram::loadCalibrationAtStart(const record::Calibration& calibration) {
    calibrationAtStart_ = std::make_unique<record::Calibration>(calibration);
}

void WindowProgram::start() {
    form_->Form_Load();
    const bool identified = acquisition_.state().Initialize == core::PanelState::kTrue;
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
