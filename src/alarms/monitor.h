#pragma once

#include <QObject>
#include <QThreadPool>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "alarms/capture_file.h"
#include "alarms/event.h"
#include "alarms/rule_set.h"

namespace acquire {
class Acquisition;
}
namespace record {
struct Cycle;
class Session;
}  // namespace record

namespace alarms {

struct MonitorSettings {
    std::size_t preCycles = 60;
    std::size_t postCycles = 60;
    // Every fired alarm acts as if it had the stop action (the logger's
    // --fail-on-alarm).
    bool stopOnAnyFire = false;
    std::chrono::milliseconds commandLimit{10000};
    record::RecordingInfo info;  // the header of capture files
};

// The alarms of one run: evaluates the rules on each cycle the session takes,
// once its history and statistics hold it, and carries out their actions.
// Evaluation happens in the collect step, and the recording's "#" lines go
// out in the same write as the cycle's row; captures are written on a pool
// thread and commands run as child processes, so neither holds it up.
// Lives on the Acquisition's thread.
class Monitor final : public QObject {
    Q_OBJECT

public:
    using StopHandler = std::function<void()>;
    using RecordStarter = std::function<bool(std::string& error)>;

    // Watches `session`'s cycles (Session::setCycleWatcher) until detached
    // or destroyed.
    Monitor(acquire::Acquisition& acquisition, record::Session& session, MonitorSettings settings,
            QObject* parent = nullptr);
    ~Monitor() override;

    // Replaces the rules (states start afresh); captures under way are
    // written with the cycles they hold.
    void arm(std::vector<Rule> rules);
    const RuleSet& rules() const { return rules_; }

    // Without a handler, stop pauses the run as PAUSE does.
    void setStopHandler(StopHandler handler) { onStop_ = std::move(handler); }
    // How the record action starts a recording when none runs.
    void setRecordStarter(RecordStarter starter) { startRecording_ = std::move(starter); }

    // No more cycles from the run (the logger has finished and records no
    // more of them).
    void detach();

    // Feeds one cycle (what the session's watcher calls).
    void onCycle(const record::Cycle& cycle);

    // Before the program ends: writes the captures still collecting with the
    // cycles they have, waits for the pool and for commands still running
    // (each up to its time limit).
    void windDown();

    // The last kEventsKept events, oldest first; how many went before them.
    static constexpr std::size_t kEventsKept = 1000;
    const std::deque<Event>& events() const { return events_; }
    uint64_t eventsDropped() const { return eventsDropped_; }
    bool anyFired() const { return anyFired_; }

signals:
    void eventAdded(const alarms::Event& event);

private:
    struct Collecting {
        Capture capture;
        std::size_t postLeft = 0;
    };
    void act(const Transition& transition, const record::Cycle& cycle);
    void addEvent(Event event);
    void note(std::size_t rule, int64_t utcMs, std::string text);
    void startCapture(std::size_t rule, const record::Cycle& cycle, std::string eventNote);
    void feedCaptures(const record::Cycle& cycle);
    void submit(Capture capture);
    void writeHandedOver();
    void write(Capture capture);
    void requestStop();
    void stopNow();
    void startRecording(std::size_t rule, int64_t utcMs);
    void runCommand(std::size_t rule, const Event& fired);

    acquire::Acquisition& acquisition_;
    record::Session& session_;
    MonitorSettings settings_;
    RuleSet rules_;
    std::vector<Transition> transitions_;
    std::vector<Collecting> collecting_;
    std::vector<Capture> handedOver_;  // complete, for the writer once the collect step is over
    bool stopWaiting_ = false;         // until the captures collecting are complete
    // Bounded: an alarm that flaps all weekend must not grow the program.
    std::deque<Event> events_;
    uint64_t eventsDropped_ = 0;
    bool anyFired_ = false;
    bool stopped_ = false;
    StopHandler onStop_;
    RecordStarter startRecording_;
    QThreadPool pool_;
};

}  // namespace alarms
