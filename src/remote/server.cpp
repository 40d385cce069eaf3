#include "remote/server.h"

#include <QTcpSocket>
#include <algorithm>

#include "remote/connection.h"
#include "remote/remote_log.h"

namespace remote {

Server::Server(Instrument& instrument, FileFolder folder, std::string version, QObject* parent)
    : QObject(parent), commands_(instrument, std::move(folder), std::move(version)) {
    connect(&server_, &QTcpServer::newConnection, this, &Server::acceptAll);
}

// The connections go first: they use the command table.
Server::~Server() {
    server_.close();
    for (Connection* c : connections_) delete c;
}

bool Server::listen(const QHostAddress& address, quint16 port, std::string& error) {
    if (server_.listen(address, port)) return true;
    error = "remote control cannot listen on " + address.toString().toStdString() + ":" + std::to_string(port) + ": " +
            server_.errorString().toStdString();
    return false;
}

void Server::cycleCompleted(const record::Cycle& cycle) {
    commands_.cycleCompleted(cycle);
    // A copy: answering may close a connection.
    const std::vector<Connection*> connections = connections_;
    for (Connection* c : connections) c->cycleCompleted(cycle);
}

int Server::waitingCount() const {
    return static_cast<int>(
        std::count_if(connections_.begin(), connections_.end(), [](const Connection* c) { return c->waiting(); }));
}

void Server::acceptAll() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (connectionCount() >= kMaxConnections) {
            refuse(socket);
            continue;
        }
        auto* connection = new Connection(socket, commands_, this);
        connections_.push_back(connection);
        connect(connection, &Connection::closed, this, [this, connection] { forget(connection); });
        qCInfo(remoteLog) << "client" << socket->peerAddress().toString() << "connected";
    }
}

void Server::refuse(QTcpSocket* socket) {
    qCInfo(remoteLog) << "client" << socket->peerAddress().toString() << "refused: too many connections";
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write("-350,\"too many connections\"\n");
    socket->disconnectFromHost();  // after the line has gone out
}

void Server::forget(Connection* connection) {
    connections_.erase(std::remove(connections_.begin(), connections_.end(), connection), connections_.end());
    connection->deleteLater();
}

}  // namespace remote
