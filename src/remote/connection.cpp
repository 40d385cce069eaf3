#include "remote/connection.h"

#include <QTcpSocket>

#include "remote/remote_log.h"

namespace remote {
namespace {

// Bytes taken from the socket at a time: a line's worth.
constexpr qint64 kReadChunk = 4096;
// What Qt holds of a client's input it has not been asked for yet.
constexpr qint64 kSocketBuffer = 64 * 1024;

}  // namespace

Connection::Connection(QTcpSocket* socket, Commands& commands, QObject* parent)
    : QObject(parent), socket_(socket), commands_(commands) {
    socket_->setParent(this);
    socket_->setReadBufferSize(kSocketBuffer);
    measureTimer_.setSingleShot(true);
    measureTimer_.setInterval(kMeasureTimeoutMs);
    connect(&measureTimer_, &QTimer::timeout, this, &Connection::measureTimedOut);
    connect(socket_, &QTcpSocket::readyRead, this, &Connection::process);
    connect(socket_, &QTcpSocket::bytesWritten, this, &Connection::process);
    connect(socket_, &QTcpSocket::disconnected, this, &Connection::closed);
    // Bytes that came with the connection itself.
    QMetaObject::invokeMethod(this, &Connection::process, Qt::QueuedConnection);
}

void Connection::cycleCompleted(const record::Cycle& cycle) {
    if (!waiting_) return;
    const Outcome outcome = commands_.measured(*waiting_, cycle);
    waiting_.reset();
    measureTimer_.stop();
    answer(outcome);
    process();
}

void Connection::measureTimedOut() {
    if (!waiting_) return;
    waiting_.reset();
    client_.errors.push(Error{kDataStale, "no complete cycle within 10 s"});
    process();
}

void Connection::process() {
    // A handler may end in a call back here (a reply written, a cycle).
    if (processing_) return;
    processing_ = true;
    while (!waiting_ && socket_->state() == QAbstractSocket::ConnectedState &&
           socket_->bytesToWrite() <= kMaxUnsentBytes) {
        if (!pending_.empty()) {
            Pending next = std::move(pending_.front());
            pending_.pop_front();
            if (next.command) run(*next.command);
            if (next.error) client_.errors.push(std::move(*next.error));
            continue;
        }
        if (!takeLine()) break;
    }
    processing_ = false;
}

// Parses the next whole line into pending_; false when there is none yet.
bool Connection::takeLine() {
    std::string line;
    for (;;) {
        const LineBuffer::Result result = lines_.next(line);
        if (result == LineBuffer::Result::Overrun) {
            client_.errors.push(Error{kInputBufferOverrun, "line longer than 4096 bytes"});
            return true;
        }
        if (result == LineBuffer::Result::Line) break;
        char chunk[kReadChunk];
        const qint64 n = socket_->read(chunk, sizeof chunk);
        if (n <= 0) return false;
        lines_.append(std::string_view(chunk, static_cast<std::size_t>(n)));
    }
    ParsedLine parsed = parseLine(line);
    client_.path.clear();  // headers are relative within one line only
    for (Command& command : parsed.commands) pending_.push_back(Pending{std::move(command), std::nullopt});
    if (parsed.syntaxError) pending_.push_back(Pending{std::nullopt, Error{kSyntaxError, parsed.detail}});
    return true;
}

void Connection::run(const Command& command) {
    const Outcome outcome = commands_.execute(command, client_);
    if (outcome.wait) {
        waiting_ = outcome.wait;
        measureTimer_.start();
        return;
    }
    answer(outcome);
}

void Connection::answer(const Outcome& outcome) {
    if (outcome.error) {
        qCDebug(remoteLog) << "error" << outcome.error->code << outcome.error->detail.c_str();
        client_.errors.push(*outcome.error);
    }
    if (outcome.reply) {
        socket_->write(outcome.reply->data(), static_cast<qint64>(outcome.reply->size()));
        socket_->write("\n", 1);
    }
}

}  // namespace remote
