/*
 * Runs the alarm rules on each cycle the session hands over and carries out what a fired rule asks
 * for: an event line, a recording, a capture, a command or a stop. Captures gather post cycles in
 * collecting_ and then move to handedOver_. A queued call passes them to a one-thread pool, so
 * files are written outside the collect step. Notes about captures and commands come back through
 * queued calls and become events.
 */
#include "alarms/monitor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <climits>

#include "acquire/acquisition.h"
#include "alarms/alarms_log.h"
#include "alarms/command_action.h"
#include "record/csv_text.h"
#include "record/session.h"

namespace alarms {

Monitor::Monitor(acquire::Acquisition& acquisition, record::Session& session, MonitorSettings settings, QObject* parent)
    : QObject(parent), acquisition_(acquisition), session_(session), settings_(std::move(settings)) {
    // One writer is enough: captures are rare, and in order.
    pool_.setMaxThreadCount(1);
    // The watcher passes each cycle to onCycle until detach removes it.
    session_.setCycleWatcher(this, [this](const record::Cycle& cycle) { onCycle(cycle); });
}

Monitor::~Monitor() {
    detach();
    // Hands any captures still waiting for the queued write to the pool. It then waits for every
    // write before the members they use go.
    writeHandedOver();
    pool_.waitForDone();
}

void Monitor::arm(std::vector<Rule> rules) {
    rules_ = RuleSet(std::move(rules));
    // Indices into the old rules mean nothing now.
    for (Collecting& c : collecting_) submit(std::move(c.capture));
    collecting_.clear();
    stopWaiting_ = false;
}

void Monitor::detach() { session_.removeCycleWatcher(this); }

void Monitor::onCycle(const record::Cycle& cycle) {
    // Captures are fed before evaluation, so a capture started on this cycle does not get the same
    // cycle again as a post cycle.
    feedCaptures(cycle);
    if (rules_.empty()) return;
    // Transitions come back in transitions_, a member reused from cycle to cycle.
    rules_.evaluate(cycle, session_.statistics(), transitions_);
    for (const Transition& t : transitions_) act(t, cycle);
}

void Monitor::act(const Transition& t, const record::Cycle& cycle) {
    const Rule& rule = rules_.rules()[t.rule];
    Event event;
    event.kind = t.fired ? Event::Kind::Fired : Event::Kind::Cleared;
    event.utcMs = record::utcMilliseconds(cycle.utc);
    event.name = rule.name;
    event.circuit = rule.circuit;
    event.quantity = quantityName(rule.quantity);
    event.value = t.value;
    addEvent(event);
    // A clear only adds its event; the actions below run only on firing.
    if (!t.fired) return;
    anyFired_ = true;
    // The recording is started before the capture, so a capture from the same rule goes beside the
    // new recording rather than under "capture-".
    if (rule.has(kRecord)) startRecording(t.rule, event.utcMs);
    if (rule.has(kCapture)) startCapture(t.rule, cycle, eventText(event));
    if (rule.has(kCommand)) {
        // After the collect step: starting a process is no business of it.
        QMetaObject::invokeMethod(
            this, [this, rule = t.rule, event] { runCommand(rule, event); }, Qt::QueuedConnection);
    }
    if (rule.has(kStop) || settings_.stopOnAnyFire) requestStop();
}

void Monitor::addEvent(Event event) {
    session_.note(eventText(event));
    qCInfo(alarmsLog, "%s", eventText(event).c_str());
    // At kEventsKept the oldest event goes, so the deque never holds more than 1000 and
    // eventsDropped_ counts the ones lost.
    if (events_.size() == kEventsKept) {
        events_.pop_front();
        ++eventsDropped_;
    }
    events_.push_back(std::move(event));
    emit eventAdded(events_.back());
}

void Monitor::note(std::size_t rule, int64_t utcMs, std::string text) {
    Event event;
    event.kind = Event::Kind::Note;
    event.utcMs = utcMs;
    // An index at or past the rule count, as used when no rule matches a name, leaves the name
    // empty and the circuit 0.
    if (rule < rules_.rules().size()) {
        event.name = rules_.rules()[rule].name;
        event.circuit = rules_.rules()[rule].circuit;
    }
    event.text = std::move(text);
    addEvent(std::move(event));
}

// The event's cycle is the history's newest: the pre cycles lie before it.
void Monitor::startCapture(std::size_t rule, const record::Cycle& cycle, std::string eventNote) {
    const record::History& history = session_.history();
    Collecting c;
    c.postLeft = settings_.postCycles;
    c.capture.ruleName = rules_.rules()[rule].name;
    c.capture.path = captureFileName(session_.recording() ? session_.fileName() : std::string(), c.capture.ruleName,
                                     record::utcMilliseconds(cycle.utc));
    c.capture.calibration = cycle.calibration;
    c.capture.info = settings_.info;
    const std::size_t held = history.size();
    // With preCycles 60 and 10 cycles held, all 10 are taken and the event is at index 9. With 100
    // held, the last 61 are taken and the event is at index 60.
    const std::size_t take = std::min(held, settings_.preCycles + 1);
    c.capture.samples.reserve(take + settings_.postCycles);
    for (std::size_t i = held - take; i < held; ++i) c.capture.samples.push_back(history.at(i));
    c.capture.eventIndex = take - 1;
    c.capture.eventNote = std::move(eventNote);
    // With postCycles 0 the capture is complete at once.
    if (c.postLeft == 0) {
        submit(std::move(c.capture));
        return;
    }
    collecting_.push_back(std::move(c));
}

void Monitor::feedCaptures(const record::Cycle& cycle) {
    if (collecting_.empty()) return;
    const record::Sample sample = record::toSample(cycle);
    for (auto it = collecting_.begin(); it != collecting_.end();) {
        it->capture.samples.push_back(sample);
        // postLeft starts at postCycles, at least 1 here, so each capture gets exactly that many
        // following cycles before it is submitted.
        if (--it->postLeft > 0) {
            ++it;
            continue;
        }
        submit(std::move(it->capture));
        it = collecting_.erase(it);
    }
    if (collecting_.empty() && stopWaiting_) {
        stopWaiting_ = false;
        stopNow();
    }
}

// Handed to the writer once the collect step is over: writing the file
// beside the recording while that step still writes the cycle's row would
// make the row's write(2) wait on the same file system.
void Monitor::submit(Capture capture) {
    handedOver_.push_back(std::move(capture));
    // Only the first capture of a batch queues the write; later ones in the same step join that
    // batch.
    if (handedOver_.size() == 1) QMetaObject::invokeMethod(this, &Monitor::writeHandedOver, Qt::QueuedConnection);
}

void Monitor::writeHandedOver() {
    // The batch is taken whole and the member cleared, so the next submit queues a fresh write.
    std::vector<Capture> captures = std::move(handedOver_);
    handedOver_.clear();
    for (Capture& capture : captures) write(std::move(capture));
}

void Monitor::write(Capture capture) {
    pool_.start([this, capture = std::move(capture)] {
        std::string error = writeCapture(capture);
        // The note's time is that of the capture's last sample, or 0 for an empty capture.
        const int64_t when = capture.samples.empty() ? 0 : record::utcMilliseconds(capture.samples.back().utcSeconds);
        QMetaObject::invokeMethod(
            this,
            [this, name = capture.ruleName, path = capture.path, n = capture.samples.size(), error, when] {
                // The rule is found again by name because arm may have replaced the rules in the
                // meantime. The last rule of that name wins, and with no match the note has no
                // rule name.
                std::size_t rule = rules_.rules().size();
                for (std::size_t i = 0; i < rules_.rules().size(); ++i) {
                    if (rules_.rules()[i].name == name) rule = i;
                }
                note(rule, when,
                     error.empty() ? "capture " + path + " (" + std::to_string(n) + (n == 1 ? " cycle)" : " cycles)")
                                   : "capture failed: " + error);
            },
            Qt::QueuedConnection);
    });
}

// Every capture still collecting gets its post cycles first, not only the
// stopping alarm's own: stopping would cut the others short.
void Monitor::requestStop() {
    if (collecting_.empty()) {
        stopNow();
    } else {
        stopWaiting_ = true;
    }
}

void Monitor::stopNow() {
    if (onStop_) {
        onStop_();
    } else {
        acquisition_.requestPause();
    }
}

void Monitor::startRecording(std::size_t rule, int64_t utcMs) {
    // A recording already running is left as it is, and no note is added.
    if (session_.recording()) return;
    std::string error = "no file to record to";
    // Without a starter, the note reads "recording not started: no file to record to".
    if (startRecording_ && startRecording_(error)) {
        note(rule, utcMs, "recording started: " + session_.fileName());
        return;
    }
    note(rule, utcMs, "recording not started: " + error);
}

void Monitor::runCommand(std::size_t rule, const Event& fired) {
    // The rules may have been replaced between the queued call and now, so the index is checked
    // again.
    if (rule >= rules_.rules().size()) return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CURRENTSENSE_ALARM"), QString::fromStdString(fired.name));
    environment.insert(QStringLiteral("CURRENTSENSE_ALARM_CIRCUIT"), QString::number(fired.circuit));
    environment.insert(QStringLiteral("CURRENTSENSE_ALARM_VALUE"),
                       QString::fromStdString(record::singleText(static_cast<float>(fired.value))));
    environment.insert(QStringLiteral("CURRENTSENSE_ALARM_TIME"), QString::fromStdString(record::utcText(fired.utcMs)));
    // A failure arrives later, so the rule is looked up again by name when it comes.
    const std::string name = fired.name;
    alarms::runCommand(this, rules_.rules()[rule].command, environment, settings_.commandLimit,
                       [this, name](const std::string& failure) {
                           std::size_t index = rules_.rules().size();
                           for (std::size_t i = 0; i < rules_.rules().size(); ++i) {
                               if (rules_.rules()[i].name == name) index = i;
                           }
                           note(index, record::utcMilliseconds(std::chrono::system_clock::now()), failure);
                       });
}

void Monitor::windDown() {
    for (Collecting& c : collecting_) submit(std::move(c.capture));
    collecting_.clear();
    stopWaiting_ = false;
    writeHandedOver();
    // Commands queued but not yet started, then those running.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // One deadline is shared by all running commands, so together they wait at most the command
    // limit plus one second.
    const QDeadlineTimer deadline(settings_.commandLimit + std::chrono::seconds(1));
    for (QProcess* process : findChildren<QProcess*>()) {
        if (process->state() != QProcess::NotRunning)
            process->waitForFinished(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX)));
    }
    pool_.waitForDone();
    // The notes of captures just written.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

}  // namespace alarms
