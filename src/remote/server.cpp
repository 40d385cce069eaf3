#include "remote/server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpSocket>
#include <algorithm>

#include "remote/connection.h"
#include "remote/remote_log.h"

namespace remote {

Server::Server(Instrument& instrument, FileFolder folder, std::string version, QObject* parent)
    : QObject(parent), commands_(instrument, std::move(folder), std::move(version)) {
    connect(&server_, &Listener::accepted, this, &Server::accept);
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

void Server::reportToAll(const Error& error) {
    for (Connection* c : connections_) c->report(error);
}

int Server::waitingCount() const {
    return static_cast<int>(
        std::count_if(connections_.begin(), connections_.end(), [](const Connection* c) { return c->waiting(); }));
}

void Server::accept(qintptr descriptor) {
    if (connectionCount() >= kMaxConnections) {
        refuse(descriptor);
        return;
    }
    // Replies are single small lines: each is sent at once.
    const int one = 1;
    ::setsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto* connection = new Connection(static_cast<int>(descriptor), commands_, idleTimeout_, this);
    connections_.push_back(connection);
    connect(connection, &Connection::closed, this, [this, connection] { forget(connection); });
    qCInfo(remoteLog) << "client connected:" << connectionCount() << "now";
}

// What a client turned away reads: not -350, which is a full error queue.
Error Server::tooManyConnections() {
    return Error{kSystemError, "too many connections: all " + std::to_string(kMaxConnections) + " in use"};
}

// The one line goes out before the socket closes; a QTcpSocket takes care
// of that (this path is rare, its cost does not matter).
void Server::refuse(qintptr descriptor) {
    qCInfo(remoteLog) << "client refused: too many connections";
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(static_cast<int>(descriptor));
        socket->deleteLater();
        return;
    }
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write((errorReply(tooManyConnections()) + "\n").c_str());
    socket->disconnectFromHost();
}

void Server::forget(Connection* connection) {
    connections_.erase(std::remove(connections_.begin(), connections_.end(), connection), connections_.end());
    connection->deleteLater();
}

}  // namespace remote
