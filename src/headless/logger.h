#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>
#include <string>

#include "alarms/alarm_options.h"
#include "headless/settings.h"
#include "record/calibration.h"
#include "record/session.h"

namespace acquire {
class Acquisition;
}

namespace headless {

class StopSignals;

// How a headless run ended: the program's exit status.
enum ExitStatus : int {
    kFinished = 0,      // the duration ran out or a stop signal came
    kNoThread = 1,      // the system refused the worker thread
    kNoBoard = 3,       // no board identified itself
    kBoardStopped = 4,  // more than five failed replies in a row
    kCannotRecord = 5,  // the file cannot be created, or a write failed
    kAlarmFired = 6,    // an alarm fired and --fail-on-alarm was given
};

// The front panel's acquisition without the window: the run (an Acquisition,
// as the window drives it), a Session that records its cycles, and a
// deadline. Lives on the thread that calls run().
class Logger final : public QObject {
public:
    // `calibration`: the one loaded from a file, applied after the defaults.
    // `acquisition` must outlive the logger.
    Logger(acquire::Acquisition& acquisition, Settings settings, std::optional<record::Calibration> calibration);
    // Ends and joins a worker that is still running.
    ~Logger() override;

    // Identifies the board, opens the recording and acquires until the
    // duration ends, `stops` reports a signal or something fails; the worker
    // has ended when it returns. Needs the application object. Without
    // circuits (remote control) it waits in the choosing state instead, for
    // a client to choose and start.
    ExitStatus run(StopSignals& stops);
    // The one line on a failure (without the program's name); "" otherwise.
    const std::string& problem() const { return problem_; }

    const record::Session& session() const { return session_; }
    record::Session& session() { return session_; }

    // Arms the alarms before run(). Their stop action, and any fired alarm
    // under --fail-on-alarm, ends the run.
    void armAlarms(alarms::AlarmOptions options);
    // What the alarms did, oldest first (the last Monitor::kEventsKept).
    std::vector<alarms::Event> alarmEvents() const;
    // How many events went before those.
    uint64_t alarmEventsDropped() const { return alarms_ ? alarms_->eventsDropped() : 0; }
    // Null until armed; its eventAdded signal is each event as it happens.
    const alarms::Monitor* alarms() const { return alarms_.get(); }

private:
    void prepareState();
    void armDeadline(std::chrono::seconds duration);
    void checkDeadline();
    void finish(ExitStatus status, std::string problem = {});

    acquire::Acquisition& acquisition_;
    Settings settings_;
    std::optional<record::Calibration> calibration_;
    // Only statistics and the recording matter here: a history of a few
    // cycles keeps memory flat over weeks of logging.
    // Alarms arm it deeper, for the cycles a capture takes before its event.
    record::Session session_{4};
    std::unique_ptr<alarms::Monitor> alarms_;
    bool failOnAlarm_ = false;

    QEventLoop loop_;
    QTimer deadlineTimer_;
    std::chrono::steady_clock::time_point deadline_{};
    bool finished_ = false;
    ExitStatus status_ = kFinished;
    std::string problem_;
};

}  // namespace headless
