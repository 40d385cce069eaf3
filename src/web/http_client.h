#pragma once

#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>

#include "web/response.h"
#include "web/server_limits.h"

namespace web {

// One connection of the HTTP server: reads one request head (bounded in
// size and time), answers it and closes, or stays open as an event stream
// that gets whatever the server sends. Lives on the server's thread.
class HttpClient : public QObject {
    Q_OBJECT

public:
    using Router = std::function<Response(const std::string& path)>;

    // Takes over the accepted socket `descriptor`.
    HttpClient(qintptr descriptor, const Router& router, const ServerLimits& limits, QObject* parent = nullptr);
    // Quietly: a socket closed on the way out says nothing to the server.
    ~HttpClient() override;

    bool isEventStream() const { return eventStream_; }
    // One event to an event stream. A client whose backlog is full has
    // stopped reading: it is closed, so that it holds nothing up.
    void send(const std::string& event);
    // Whether send() has closed this client for falling behind.
    bool droppedForBacklog() const { return dropped_; }

signals:
    // The connection has ended; the client may be deleted (later).
    void closed();

private:
    void readHead();
    void answer(const Response& response, bool withBody);
    void refuse(int status, const std::string& text);
    void flush();
    void close();

    QTcpSocket socket_;
    QTimer idle_;
    const Router& router_;
    const ServerLimits& limits_;
    std::string head_;
    std::deque<std::string> backlog_;
    bool answered_ = false;
    bool eventStream_ = false;
    bool dropped_ = false;
    bool closed_ = false;
};

}  // namespace web
