#include "headless/logger.h"

#include <algorithm>
#include <utility>

#include "acquire/acquisition.h"
#include "acquire/session_feed.h"
#include "headless/problem_line.h"
#include "headless/stop_signals.h"

namespace headless {
namespace {

// A QTimer counts in int milliseconds; a long duration is waited out in
// stretches of at most a day, each from the deadline, so nothing drifts.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24);

}  // namespace

Logger::Logger(acquire::Acquisition& acquisition, Settings settings, std::optional<record::Calibration> calibration)
    : acquisition_(acquisition), settings_(std::move(settings)), calibration_(std::move(calibration)) {
    deadlineTimer_.setSingleShot(true);
    deadlineTimer_.setTimerType(Qt::PreciseTimer);
    connect(&deadlineTimer_, &QTimer::timeout, this, &Logger::checkDeadline);
    session_.setErrorHandler([this](const std::string& message) { finish(kCannotRecord, message); });
    session_.setRotation(settings_.rotation);
    if (settings_.minFreeBytes > 0) {
        session_.setDiskGuard(settings_.minFreeBytes, [](const std::string& message) { printProblem(message); });
    }
    connect(&acquisition_, &acquire::Acquisition::cycleCompleted, this, [this](const record::Cycle& cycle) {
        if (!finished_) session_.add(cycle);
    });
    acquire::markRunEvents(acquisition_, session_, this);
    // The step that shows the board gone ends the run: no cycle is made of
    // the stale bytes after it.
    connect(&acquisition_, &acquire::Acquisition::boardStopped, this,
            [this](const std::string& reason) { finish(kBoardStopped, reason); });
}

Logger::~Logger() { acquisition_.link().JoinWorker(); }

ExitStatus Logger::run(StopSignals& stops) {
    if (!acquisition_.identify()) {
        problem_ = acquisition_.identificationProblem();
        return kNoBoard;
    }
    prepareState();
    std::string error;
    const record::ExistingFile existing =
        settings_.overwrite ? record::ExistingFile::Replace : record::ExistingFile::Refuse;
    if (!settings_.recordPath.empty() &&
        !session_.startRecording(settings_.recordPath, {settings_.linkText}, existing, error)) {
        problem_ = error;
        return kCannotRecord;
    }
    if (settings_.circuits != 0 && acquisition_.requestCircuits(settings_.circuits) == acquire::Outcome::Done &&
        acquisition_.requestStart() == acquire::Outcome::NoThread) {
        session_.stopRecording();
        problem_ = "the system refused a thread for the acquisition worker";
        return kNoThread;
    }
    // A signal that came before this waits in the descriptor and ends the run
    // as soon as the loop runs.
    stops.listen([this](int) { finish(kFinished); });
    if (settings_.duration) armDeadline(*settings_.duration);
    if (!finished_) loop_.exec();
    stops.stopListening();
    acquisition_.requestPause();
    acquisition_.link().JoinWorker();
    if (alarms_) {
        // The recording takes the last events before it closes.
        alarms_->windDown();
        if (failOnAlarm_ && alarms_->anyFired() && status_ == kFinished) status_ = kAlarmFired;
    }
    session_.stopRecording();
    return status_;
}

void Logger::armAlarms(alarms::AlarmOptions options) {
    failOnAlarm_ = options.settings.stopOnAnyFire;
    session_.setHistoryCapacity(options.settings.preCycles + 2);
    // After the session's receiver of cycleCompleted: an alarm sees the cycle
    // in history, statistics and recording.
    alarms_ = std::make_unique<alarms::Monitor>(acquisition_, session_, options.settings);
    alarms_->arm(std::move(options.rules));
    alarms_->setStopHandler(
        [this] { finish(failOnAlarm_ ? kAlarmFired : kFinished, failOnAlarm_ ? "an alarm fired" : std::string()); });
}

std::vector<alarms::Event> Logger::alarmEvents() const {
    if (!alarms_) return {};
    return {alarms_->events().begin(), alarms_->events().end()};
}

// The window's load handler, for the words the worker and the formulas read.
void Logger::prepareState() {
    acquisition_.prepare();
    if (calibration_) acquisition_.setCalibration(*calibration_);
    if (settings_.gain) acquisition_.requestGain(*settings_.gain);
}

void Logger::armDeadline(std::chrono::seconds duration) {
    const auto now = std::chrono::steady_clock::now();
    // Longer than the clock can count: the same as no end.
    if (duration >=
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::time_point::max() - now)) {
        return;
    }
    deadline_ = now + duration;
    checkDeadline();
}

void Logger::checkDeadline() {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) {
        finish(kFinished);
        return;
    }
    deadlineTimer_.start(std::min(left, kLongestWait));
}

void Logger::finish(ExitStatus status, std::string problem) {
    if (finished_) return;
    finished_ = true;
    status_ = status;
    problem_ = std::move(problem);
    deadlineTimer_.stop();
    // The cycles still coming are not recorded: no alarm looks at them.
    if (alarms_) alarms_->detach();
    acquisition_.close();
    loop_.quit();
}

}  // namespace headless
