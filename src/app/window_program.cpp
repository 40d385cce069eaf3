#include "app/window_program.h"

#include <QAction>

#include "acquire/acquisition.h"
#include "acquire/session_feed.h"
#include "panel/FormMain.h"
#include "panel/recording_menu.h"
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

    connect(&acquisition_, &acquire::Acquisition::cycleCompleted, this, &WindowProgram::feed);
    acquire::markRunEvents(acquisition_, session_, this);
    connect(form_.get(), &panel::FormMain::unloaded, this, [this] {
        trends_->close();
        emit finished();
    });
}

// The run outlives the program's windows: its late steps must no longer feed
// a session and a Trends window that are going.
WindowProgram::~WindowProgram() {
    disconnect(&acquisition_, &acquire::Acquisition::cycleCompleted, this, &WindowProgram::feed);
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
