#include "web/http_client.h"

#include <sys/socket.h>

#include "web/request_head.h"

namespace web {

HttpClient::HttpClient(qintptr descriptor, const Router& router, const ServerLimits& limits, QObject* parent)
    : QObject(parent), router_(router), limits_(limits) {
    socket_.setSocketDescriptor(descriptor);
    connect(&socket_, &QTcpSocket::readyRead, this, &HttpClient::readHead);
    connect(&socket_, &QTcpSocket::bytesWritten, this, &HttpClient::flush);
    connect(&socket_, &QTcpSocket::disconnected, this, &HttpClient::close);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &HttpClient::close);
    // Bounds the time to send a request head, and then the time to take an
    // answer: a client that does neither holds no place for long.
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] {
        socket_.abort();
        close();
    });
    idle_.start(limits_.idle);
}

HttpClient::~HttpClient() { socket_.disconnect(this); }

void HttpClient::readHead() {
    if (answered_) {
        // Whatever a client sends after its request (an event stream's
        // reader sends nothing) is not read into memory.
        socket_.skip(socket_.bytesAvailable());
        return;
    }
    const qint64 room = static_cast<qint64>(limits_.headBytes + 1 - head_.size());
    head_ += socket_.read(room).toStdString();
    const std::size_t end = headEnd(head_);
    if (end == std::string::npos || end > limits_.headBytes) {
        if (head_.size() > limits_.headBytes)
            refuse(431, "request head larger than " + std::to_string(limits_.headBytes) + " bytes");
        return;
    }
    const std::optional<RequestHead> request = parseRequestHead(std::string_view(head_).substr(0, end));
    if (!request) {
        refuse(400, "not an HTTP/1.x request");
        return;
    }
    if (request->method != "GET" && request->method != "HEAD") {
        refuse(405, "only GET and HEAD");
        return;
    }
    answer(router_(request->path), request->method == "GET");
}

void HttpClient::refuse(int status, const std::string& text) { answer(textResponse(status, text), true); }

void HttpClient::answer(const Response& response, bool withBody) {
    answered_ = true;
    head_.clear();
    head_.shrink_to_fit();
    socket_.write(responseHead(response, response.body.size()).c_str());
    if (withBody) socket_.write(response.body.data(), static_cast<qint64>(response.body.size()));
    if (response.eventStream && withBody) {
        eventStream_ = true;
        const int size = limits_.streamSendBuffer;
        ::setsockopt(static_cast<int>(socket_.socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        // A stream's reader is watched by its backlog instead.
        idle_.stop();
        return;
    }
    idle_.start(limits_.idle);
    socket_.disconnectFromHost();
}

void HttpClient::send(const std::string& event) {
    if (!eventStream_ || closed_) return;
    if (backlog_.size() >= limits_.backlogEvents) {
        dropped_ = true;
        socket_.abort();
        close();
        return;
    }
    backlog_.push_back(event);
    flush();
}

// One event in Qt's buffer at a time: the rest wait in the backlog, where
// they are counted.
void HttpClient::flush() {
    while (!backlog_.empty() && socket_.bytesToWrite() == 0) {
        socket_.write(backlog_.front().data(), static_cast<qint64>(backlog_.front().size()));
        backlog_.pop_front();
    }
}

void HttpClient::close() {
    if (closed_) return;
    closed_ = true;
    idle_.stop();
    backlog_.clear();
    if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.disconnectFromHost();
    emit closed();
}

}  // namespace web
