#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "record/csv_recorder.h"
#include "record/session.h"
#include "station/exit_status.h"
#include "station/network_parts.h"
#include "station/options.h"

namespace acquire {
class Acquisition;
}
namespace alarms {
class Monitor;
struct Event;
}  // namespace alarms
namespace publish {
class Publishers;
}

namespace station {

// Everything that watches one program's run, built from one options record
// and wired once for the window and the logger: the session its cycles feed
// (history, statistics, recording), the alarms, the publishers and the remote
// control, and the steps of a run's start both programs take. The programs
// add only what is theirs around it: the window its windows and menus, the
// logger its deadline, stop signals and summary. Lives on the run's thread.
//
// One more watcher made from the options is one more step in open() and one
// more owner below, and nothing in either program.
class Station final : public QObject {
    Q_OBJECT

public:
    // `acquisition` must outlive the station.
    Station(acquire::Acquisition& acquisition, Options options);
    ~Station() override;
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // The watchers that reach outside the program: the publishers connect,
    // the remote control and the live page listen. A usage failure when one
    // cannot work at all; warnings() say what else the user should hear even
    // so, one line each.
    Result open();
    const std::vector<std::string>& warnings() const { return warnings_; }

    // The steps of a run's start, in this order. The window's load handler
    // identifies and prepares the board itself and then takes the settings.
    // Identifies the board and prepares the run's state for it; NoBoard with
    // the reason when none answers.
    Result identify();
    // The calibration of the command line (after the defaults) and circuit
    // 3's gain.
    void applyStartSettings();
    // The recording of --record: a failed write to it later ends the
    // logger (recordingFromStartFailed), a refusal now is this result.
    Result recordFromStart();
    // Acquires the circuits of --circuits; nothing to do without them.
    Result startCircuits();

    // Arms the rules of `options`, in place of any armed, whose events go to
    // the publishers and to alarmEventAdded. `path` names their file.
    void armAlarms(alarms::AlarmOptions options, std::string path);
    // Null until rules are armed.
    alarms::Monitor* alarms() { return alarms_.get(); }
    const alarms::Monitor* alarms() const { return alarms_.get(); }
    const std::string& alarmsPath() const { return alarmsPath_; }

    // No more cycles into the session or to the alarms: the run has ended
    // and what comes still is not recorded.
    void stopFeeding();
    // Before the program ends: the alarms write their captures and wait for
    // their commands, then the recording closes.
    void windDown();
    // The publishers' orderly end (a few seconds at most), then a line each
    // on standard error: what became of the cycles and alarm events.
    void closePublishers();

    acquire::Acquisition& acquisition() { return acquisition_; }
    const Options& options() const { return options_; }
    record::Session& session() { return session_; }
    const record::Session& session() const { return session_; }
    const record::RecordingInfo& recordingInfo() const { return info_; }
    publish::Publishers* publishers() { return publishers_.get(); }

signals:
    // Each cycle of the run, once the session holds it.
    void cycleAdded(const record::Cycle& cycle);
    // The recording of --record stopped on a failed write.
    void recordingFromStartFailed(const station::Result& result);
    // What the alarms did, as it happens.
    void alarmEventAdded(const alarms::Event& event);

private:
    Result openPublishers();
    Result openRemote();
    Result openLivePage();
    void showAlarmRules();
    void feed(const record::Cycle& cycle);
    void recordingStopped(const record::RecordingStop& stop);

    acquire::Acquisition& acquisition_;
    Options options_;
    record::RecordingInfo info_;
    record::Session session_;
    std::unique_ptr<publish::Publishers> publishers_;
    std::unique_ptr<alarms::Monitor> alarms_;
    std::string alarmsPath_;
    std::unique_ptr<NetworkPart> remote_;
    std::unique_ptr<LivePage> livePage_;
    std::vector<std::string> warnings_;
    uint64_t recordingFromStart_ = 0;  // the session's number of it; 0: none
    bool feeding_ = true;
};

}  // namespace station
