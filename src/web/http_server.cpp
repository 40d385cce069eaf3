/*
 * Accepts connections up to the client limit and keeps one HttpClient per connection, answering
 * any connection beyond the limit with a 503 on a bare socket. The listener only hands over
 * descriptors; accept() either wraps one in a client that shares the server's router and limits,
 * or refuses it. Each client's closed signal leads to forget(), which takes it out of clients_ and
 * deletes it later. broadcast() hands an event to every client, and only event streams act on it.
 */
#include "web/http_server.h"

#include <unistd.h>

#include <QTcpSocket>
#include <algorithm>

#include "web/response.h"

namespace web {

HttpServer::HttpServer(HttpClient::Router router, ServerLimits limits, QObject* parent)
    : QObject(parent), router_(std::move(router)), limits_(limits), listener_(this) {
    connect(&listener_, &HttpListener::accepted, this, &HttpServer::accept);
}

HttpServer::~HttpServer() {
    listener_.close();
    // Moved out and cleared before any deletion, so that clients_ no longer names a client while
    // it is being deleted.
    const std::vector<HttpClient*> clients = std::move(clients_);
    clients_.clear();
    for (HttpClient* client : clients) delete client;
}

bool HttpServer::listen(const QHostAddress& address, quint16 port, std::string& error) {
    if (listener_.listen(address, port)) return true;
    const bool ipv6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    const std::string host = address.toString().toStdString();
    error = "the live page cannot listen on " + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + ": " +
            listener_.errorString().toStdString();
    return false;
}

void HttpServer::broadcast(const std::string& event) {
    // A copy: sending may close a client.
    const std::vector<HttpClient*> clients = clients_;
    for (HttpClient* client : clients) client->send(event);
}

void HttpServer::accept(qintptr descriptor) {
    // Every client still in clients_ counts, answered or streaming: with a limit of 8, the ninth
    // connection is refused until one of the eight has closed.
    if (clientCount() >= limits_.clients) {
        refuse(descriptor);
        return;
    }
    auto* client = new HttpClient(descriptor, router_, limits_, this);
    clients_.push_back(client);
    connect(client, &HttpClient::closed, this, [this, client] { forget(client); });
}

// The one answer goes out before the socket closes; this path is rare and
// holds no place.
void HttpServer::refuse(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    // A descriptor the socket cannot take is closed directly, so that the connection does not stay
    // open.
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(static_cast<int>(descriptor));
        socket->deleteLater();
        return;
    }
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    const Response busy = textResponse(503, "too many clients: all " + std::to_string(limits_.clients) + " in use");
    socket->write((responseHead(busy, busy.body.size()) + busy.body).c_str());
    socket->disconnectFromHost();
}

void HttpServer::forget(HttpClient* client) {
    // Read from the client before it is deleted later, since the flag lives only in the client.
    if (client->droppedForBacklog()) ++streamsDropped_;
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
    client->deleteLater();
}

}  // namespace web
