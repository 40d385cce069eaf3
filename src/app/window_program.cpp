#include "app/window_program.h"

#include <QAction>
#include <QMenu>

#include "panel/FormMain.h"
#include "panel/recording_menu.h"
#include "trends/trend_window.h"

namespace app {

WindowProgram::WindowProgram(boardlink::ControllerLink& link, record::RecordingInfo info)
    : info_(info),
      form_(std::make_unique<panel::FormMain>(link)),
      trends_(std::make_unique<trends::TrendWindow>(session_, info)) {
    recordingMenu_ = new panel::RecordingMenu(*form_, session_, info);

    // After the product pages, as the last item of the window's View menu.
    trendsItem_ = form_->mnuView->addAction(QStringLiteral("Trends…"));
    connect(trendsItem_, &QAction::triggered, this, &WindowProgram::showTrends);

    connect(form_.get(), &panel::FormMain::cycleCompleted, this, &WindowProgram::feed);
    connect(form_.get(), &panel::FormMain::unloaded, this, [this] {
        trends_->close();
        emit finished();
    });
}

// The Trends window goes first: it reads the session, and the main window's
// destructor still ends a closing worker whose late steps feed the session.
WindowProgram::~WindowProgram() {
    disconnect(form_.get(), &panel::FormMain::cycleCompleted, this, &WindowProgram::feed);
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
    if (calibrationAtStart_ && form_->Initialize == form_->kTrue) recordingMenu_->applyCalibration(*calibrationAtStart_);
    form_->show();
    if (trendsAtStart_ && form_->Initialize == form_->kTrue) showTrends();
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
