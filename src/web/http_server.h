#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <cstdint>
#include <string>
#include <vector>

#include "web/http_client.h"
#include "web/server_limits.h"

namespace web {

// A listening socket that hands over the descriptor of each connection it
// accepts, without wrapping it in a QTcpSocket.
class HttpListener : public QTcpServer {
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;

signals:
    void accepted(qintptr descriptor);

protected:
    void incomingConnection(qintptr descriptor) override { emit accepted(descriptor); }
};

// A small HTTP/1.1 server of read-only answers and event streams, within
// the limits it is given. Every answer is made on this object's thread by
// the router, from what the program already holds: nothing is read from
// disk and nothing a client sends is kept beyond its request head.
class HttpServer : public QObject {
    Q_OBJECT

public:
    explicit HttpServer(HttpClient::Router router, ServerLimits limits = {}, QObject* parent = nullptr);
    ~HttpServer() override;

    // False with `error` set (one line) when the address cannot be taken.
    bool listen(const QHostAddress& address, quint16 port, std::string& error);
    quint16 port() const { return listener_.serverPort(); }

    // One event ("data: ...\n\n") to every event stream.
    void broadcast(const std::string& event);

    int clientCount() const { return static_cast<int>(clients_.size()); }
    // Event streams closed because their reader fell behind.
    uint64_t streamsDropped() const { return streamsDropped_; }

private:
    void accept(qintptr descriptor);
    void refuse(qintptr descriptor);
    void forget(HttpClient* client);

    HttpClient::Router router_;
    ServerLimits limits_;
    HttpListener listener_;             // a child, so that it moves to another thread with the server
    std::vector<HttpClient*> clients_;  // children of this object
    uint64_t streamsDropped_ = 0;
};

}  // namespace web
