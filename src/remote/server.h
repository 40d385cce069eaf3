#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "remote/commands.h"

namespace remote {

class Connection;

// A listening socket that hands over the descriptor of each connection it
// accepts, without wrapping it in a QTcpSocket.
class Listener : public QTcpServer {
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;

signals:
    void accepted(qintptr descriptor);

protected:
    void incomingConnection(qintptr descriptor) override { emit accepted(descriptor); }
};

// The SCPI server: a listening socket and up to kMaxConnections clients, all
// acting on one instrument. Lives on the thread of the run it drives.
class Server : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxConnections = 8;
    // How long a client may send nothing before it is closed (--remote-idle).
    static constexpr std::chrono::milliseconds kDefaultIdleTimeout = std::chrono::minutes(5);

    Server(Instrument& instrument, FileFolder folder, std::string version, QObject* parent = nullptr);
    ~Server() override;

    // False with `error` set (one line) when the address cannot be taken.
    bool listen(const QHostAddress& address, quint16 port, std::string& error);
    quint16 port() const { return server_.serverPort(); }
    // For the connections accepted from now on.
    void setIdleTimeout(std::chrono::milliseconds timeout) { idleTimeout_ = timeout; }

    // Every completed cycle: answers the MEASure queries waiting for it.
    void cycleCompleted(const record::Cycle& cycle);

    // Something that happened apart from any command (a recording a client
    // started has stopped): into the error queue of every client connected.
    void reportToAll(const Error& error);

    int connectionCount() const { return static_cast<int>(connections_.size()); }
    int waitingCount() const;

private:
    void accept(qintptr descriptor);
    void refuse(qintptr descriptor);
    void forget(Connection* connection);
    static Error tooManyConnections();

    Commands commands_;
    Listener server_;
    std::vector<Connection*> connections_;  // children of this object
    std::chrono::milliseconds idleTimeout_ = kDefaultIdleTimeout;
};

}  // namespace remote
