#include "headless/logger.h"

#include <algorithm>
#include <utility>

#include "acquire/acquisition.h"
#include "alarms/monitor.h"
#include "headless/problem_line.h"
#include "headless/stop_signals.h"
#include "station/station.h"

namespace headless {
namespace {

// A QTimer counts in int milliseconds; a long duration is waited out in
// stretches of at most a day, each from the deadline, so nothing drifts.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24);

using station::Failure;
using station::Result;

}  // namespace

Logger::Logger(station::Station& station) : station_(station) {
    // No window follows the steps as they are stored: the worker need not
    // wait for each collect step, and this thread wakes once per cycle.
    station_.acquisition().setHandoff(boardlink::Handoff::EveryCycle);
    deadlineTimer_.setSingleShot(true);
    deadlineTimer_.setTimerType(Qt::PreciseTimer);
    connect(&deadlineTimer_, &QTimer::timeout, this, &Logger::checkDeadline);
    connect(&station_, &station::Station::recordingFromStartFailed, this, &Logger::finish);
    // Any other recording that stops ends alone; the run goes on, and the
    // terminal hears why. After the station's watcher, which has ended the
    // run when the stop was that of --record's recording.
    station_.session().watchStops(this, [this](const record::RecordingStop& stop) {
        if (!finished_) printProblem(stop.message);
    });
    // The step that shows the board gone ends the run: no cycle is made of
    // the stale bytes after it.
    connect(&station_.acquisition(), &acquire::Acquisition::boardStopped, this,
            [this](const std::string& reason) { finish(Result::failed(Failure::BoardStopped, reason)); });
    if (alarms::Monitor* alarms = station_.alarms()) {
        // Their stop action, and any fired alarm under --fail-on-alarm, ends
        // the run.
        failOnAlarm_ = station_.options().failOnAlarm;
        alarms->setStopHandler(
            [this] { finish(failOnAlarm_ ? Result::failed(Failure::AlarmFired, "an alarm fired") : Result::done()); });
    }
}

// The station outlives the logger: nothing of it may call back here.
Logger::~Logger() {
    if (alarms::Monitor* alarms = station_.alarms()) alarms->setStopHandler({});
    station_.session().unwatchStops(this);
    station_.acquisition().link().JoinWorker();
}

Result Logger::run(StopSignals& stops) {
    if (Result identified = station_.identify(); !identified.ok()) return identified;
    station_.applyStartSettings();
    if (Result recording = station_.recordFromStart(); !recording.ok()) return recording;
    if (Result started = station_.startCircuits(); !started.ok()) {
        station_.session().stopRecording();
        return started;
    }
    // A signal that came before this waits in the descriptor and ends the run
    // as soon as the loop runs.
    stops.listen([this](int) { finish(Result::done()); });
    if (station_.options().duration) armDeadline(*station_.options().duration);
    if (!finished_) loop_.exec();
    stops.stopListening();
    station_.acquisition().requestPause();
    station_.acquisition().link().JoinWorker();
    const alarms::Monitor* alarms = station_.alarms();
    station_.windDown();
    if (alarms && failOnAlarm_ && alarms->anyFired() && result_.ok())
        result_ = Result::failed(Failure::AlarmFired, "an alarm fired");
    return result_;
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
        finish(Result::done());
        return;
    }
    deadlineTimer_.start(std::min(left, kLongestWait));
}

void Logger::finish(Result result) {
    if (finished_) return;
    finished_ = true;
    result_ = std::move(result);
    deadlineTimer_.stop();
    station_.stopFeeding();
    station_.acquisition().close();
    loop_.quit();
}

}  // namespace headless
