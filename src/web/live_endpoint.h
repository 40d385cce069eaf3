#pragma once

#include <QHostAddress>
#include <QObject>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "web/board_snapshot.h"
#include "web/http_server.h"

namespace acquire {
class Acquisition;
}
namespace record {
class Session;
}

namespace web {

// What the page says about the program besides the run.
struct EndpointInfo {
    std::string board;  // the board's name, as the publishers tag it
    std::string link;
    std::string version;
};

// The live page, its JSON and /metrics of one board: an HTTP server beside
// the run that watches it and its session and answers from what they hold.
// Read-only: no request changes the run, the recording or a file. The
// collect step only notes that a cycle is there; its event is made and sent
// once the step is over. Lives on the run's thread; the run and the session
// must outlive it.
class LiveEndpoint : public QObject {
    Q_OBJECT

public:
    LiveEndpoint(acquire::Acquisition& acquisition, const record::Session& session, EndpointInfo info,
                 ServerLimits limits = {}, QObject* parent = nullptr);

    // False with `error` set (one line) when the address cannot be taken.
    bool listen(const QHostAddress& address, quint16 port, std::string& error);
    quint16 port() const { return server_.port(); }
    HttpServer& server() { return server_; }

    // A rule of the armed alarms, shown inactive until it fires.
    void addAlarmRule(const std::string& name, int circuit);
    // An alarm fired or cleared: its state, and an event to the pages.
    void alarmChanged(const AlarmChange& change);

    BoardSnapshot snapshot() const;

private:
    Response route(const std::string& path) const;
    void sendCycle();
    void sendStatus();

    acquire::Acquisition& acquisition_;
    const record::Session& session_;
    EndpointInfo info_;
    HttpServer server_;
    uint64_t cycles_ = 0;
    bool cycleDue_ = false;
    // Rule name and circuit -> active; in the order the rules were given.
    std::vector<AlarmState> alarms_;
};

}  // namespace web
