/*
 * Serves the live page of one board. route() maps each request path to a built-in file, a JSON
 * answer, the metrics text or an event stream, each made from a fresh snapshot() of the
 * acquisition, the session and the alarm states kept here. The acquisition's signals only count
 * cycles and queue work on zero-delay timers; sendCycle() and sendStatus() then build the snapshot
 * and broadcast an event. alarmChanged() records a rule's new state and broadcasts both the alarm
 * event and a fresh status.
 */
#include "web/live_endpoint.h"

#include <QFile>
#include <QTimer>
#include <chrono>

#include "acquire/acquisition.h"
#include "record/csv_text.h"
#include "record/session.h"
#include "web/live_json.h"
#include "web/metrics_text.h"

namespace web {
namespace {

// How far back the page's sparklines reach.
constexpr int64_t kRecentMs = int64_t{10} * 60 * 1000;

// The page's files are built into the program: nothing is served from disk.
Response resource(const char* name, const char* contentType) {
    // Files come from the Qt resource system under :/web/; a name that is not built in gives a 404
    // text answer.
    QFile file(QString(":/web/") + name);
    if (!file.open(QIODevice::ReadOnly)) return textResponse(404, "not found");
    Response response;
    response.contentType = contentType;
    response.body = file.readAll().toStdString();
    return response;
}

Response json(std::string body) {
    Response response;
    response.contentType = "application/json";
    // The newline ends the one-line JSON in the response body.
    response.body = std::move(body) + "\n";
    return response;
}

// An event of the stream: the JSON after "data: ", ended by a blank line.
std::string streamEvent(const std::string& json) { return "data: " + json + "\n\n"; }

}  // namespace

LiveEndpoint::LiveEndpoint(acquire::Acquisition& acquisition, const record::Session& session, EndpointInfo info,
                           ServerLimits limits, QObject* parent)
    : QObject(parent),
      acquisition_(acquisition),
      session_(session),
      info_(std::move(info)),
      server_([this](const std::string& path) { return route(path); }, limits) {
    // Inside the collect step only a count and a flag; the event is made
    // when the step is over and the session holds the cycle.
    connect(&acquisition_, &acquire::Acquisition::cycleCompleted, this, [this](const record::Cycle&) {
        ++cycles_;
        // Cycles that arrive before the queued send has run only raise cycles_: three cycles in a
        // row add 3 to the count but queue one sendCycle(), which reports the latest cycle.
        if (cycleDue_) return;
        cycleDue_ = true;
        QTimer::singleShot(0, this, &LiveEndpoint::sendCycle);
    });
    // Deferred to the event loop, so that the status snapshot is taken only after the emitting
    // call has returned.
    const auto statusLater = [this] { QTimer::singleShot(0, this, &LiveEndpoint::sendStatus); };
    connect(&acquisition_, &acquire::Acquisition::stateChanged, this, statusLater);
    connect(&acquisition_, &acquire::Acquisition::boardStopped, this, statusLater);
}

bool LiveEndpoint::listen(const QHostAddress& address, quint16 port, std::string& error) {
    return server_.listen(address, port, error);
}

void LiveEndpoint::addAlarmRule(const std::string& name, int circuit) {
    // A rule with the same name and circuit is already known: it keeps its place in the list and
    // its state.
    for (const AlarmState& alarm : alarms_) {
        if (alarm.name == name && alarm.circuit == circuit) return;
    }
    alarms_.push_back({name, circuit, false});
}

void LiveEndpoint::alarmChanged(const AlarmChange& change) {
    // A change for a rule that was never added adds it here, so that it still shows in the status.
    addAlarmRule(change.name, change.circuit);
    for (AlarmState& alarm : alarms_) {
        if (alarm.name == change.name && alarm.circuit == change.circuit) alarm.active = change.fired;
    }
    server_.broadcast(streamEvent(alarmJson(change)));
    sendStatus();
}

BoardSnapshot LiveEndpoint::snapshot() const {
    BoardSnapshot s;
    s.board = info_.board;
    s.boardId = acquire::printableBoardId(acquisition_.boardId());
    s.link = info_.link;
    s.version = info_.version;
    s.state = acquire::runStateWord(acquisition_.runState());
    s.cycles = cycles_;
    s.rows = session_.rowsWritten();
    s.cycle = acquisition_.lastCycle();
    // Circuits are numbered from 1 and statistics is indexed from 0; a slot stays empty where the
    // session has no figures for that circuit.
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (session_.statistics().has(n)) s.statistics[n - 1] = session_.statistics().circuit(n);
    }
    s.alarms = alarms_;
    return s;
}

void LiveEndpoint::sendCycle() {
    cycleDue_ = false;
    // cycleDue_ is cleared first, so the next cycle queues a send again; with no clients at all,
    // no snapshot is built.
    if (server_.clientCount() == 0) return;
    server_.broadcast(streamEvent(cycleJson(snapshot())));
}

void LiveEndpoint::sendStatus() {
    if (server_.clientCount() > 0) server_.broadcast(streamEvent(statusJson(snapshot())));
}

Response LiveEndpoint::route(const std::string& path) const {
    // Paths are compared exactly; anything not listed falls through to 404.
    if (path == "/" || path == "/index.html") return resource("index.html", "text/html; charset=utf-8");
    if (path == "/page.css") return resource("page.css", "text/css; charset=utf-8");
    if (path == "/page.js") return resource("page.js", "text/javascript; charset=utf-8");
    if (path == "/metrics") {
        Response response;
        response.contentType = kMetricsContentType;
        response.body = metricsText(snapshot());
        return response;
    }
    if (path == "/api/v1/status") return json(statusJson(snapshot()));
    if (path == "/api/v1/cycle") return json(cycleJson(snapshot()));
    if (path == "/api/v1/recent") {
        // The window reaches kRecentMs, ten minutes, back from the wall clock's time now.
        const int64_t now = record::utcMilliseconds(std::chrono::system_clock::now());
        return json(recentJson(session_.history(), now - kRecentMs));
    }
    if (path == "/events") {
        // The stream starts with where the board is, so that a page that
        // reconnects after a restart is whole again at once.
        const BoardSnapshot now = snapshot();
        Response response;
        response.contentType = "text/event-stream";
        response.eventStream = true;
        // "retry: 2000" asks the browser's EventSource to wait two seconds before reconnecting; a
        // status and a cycle event follow at once.
        response.body = "retry: 2000\n\n" + streamEvent(statusJson(now)) + streamEvent(cycleJson(now));
        return response;
    }
    return textResponse(404, "not found");
}

}  // namespace web
