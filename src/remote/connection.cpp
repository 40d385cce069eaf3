#include "remote/connection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "remote/remote_log.h"

namespace remote {
namespace {

// Bytes taken from the socket at a time: a line's worth.
constexpr std::size_t kReadChunk = 4096;

}  // namespace

Connection::Connection(int fd, Commands& commands, std::chrono::milliseconds idleTimeout, QObject* parent)
    : QObject(parent),
      fd_(fd),
      commands_(commands),
      readNotifier_(fd, QSocketNotifier::Read),
      writeNotifier_(fd, QSocketNotifier::Write) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    writeNotifier_.setEnabled(false);
    measureTimer_.setSingleShot(true);
    measureTimer_.setInterval(kMeasureTimeoutMs);
    connect(&measureTimer_, &QTimer::timeout, this, &Connection::measureTimedOut);
    idleTimer_.setSingleShot(true);
    // A QTimer counts in int milliseconds; beyond its 24 days is never.
    idleTimer_.setInterval(std::min(idleTimeout, std::chrono::milliseconds(std::numeric_limits<int>::max())));
    connect(&idleTimer_, &QTimer::timeout, this, &Connection::idleTimedOut);
    idleTimer_.start();
    connect(&readNotifier_, &QSocketNotifier::activated, this, &Connection::readable);
    connect(&writeNotifier_, &QSocketNotifier::activated, this, &Connection::sendOutput);
}

Connection::~Connection() {
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    ::close(fd_);
}

void Connection::cycleCompleted(const record::Cycle& cycle) {
    if (!waiting_ || closed_) return;
    const Outcome outcome = commands_.measured(*waiting_, cycle);
    waiting_.reset();
    measureTimer_.stop();
    answer(outcome);
    process();
}

void Connection::measureTimedOut() {
    if (!waiting_ || closed_) return;
    waiting_.reset();
    client_.errors.push(Error{kDataStale, "no complete cycle within 10 s"});
    process();
}

// While a MEASure waits, input is still taken in (up to a bound), so that a
// client that goes is noticed at once.
void Connection::readable() {
    drained_ = false;
    idleTimer_.start();
    if (busy()) {
        readMore();
        if (!closed_) watch();
        return;
    }
    process();
}

void Connection::process() {
    // A handler may end in a call back here (a cycle, a timer).
    if (processing_ || closed_) return;
    processing_ = true;
    stalled_ = false;
    while (!busy() && !closed_) {
        if (unsent() > kMaxUnsentBytes) {
            stalled_ = true;  // resumed once the client has taken its replies
            break;
        }
        if (!pending_.empty()) {
            Pending next = std::move(pending_.front());
            pending_.pop_front();
            if (next.command) run(*next.command);
            if (next.error) client_.errors.push(std::move(*next.error));
            if (next.endOfLine) endLine();
            continue;
        }
        if (!takeLine()) break;
    }
    processing_ = false;
    sendOutput();
}

// Reads what the socket has now; false when nothing came (or it closed).
// A read that did not fill the chunk took all there was: the next one waits
// for the notifier, which saves a read per query that would only say EAGAIN.
bool Connection::readMore() {
    if (drained_ || inputEnded_) return false;
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            lines_.append(std::string_view(chunk, static_cast<std::size_t>(n)));
            drained_ = static_cast<std::size_t>(n) < sizeof chunk;
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        drained_ = true;
        if (n == 0) {
            // A shutdown of the client's sending side, or the client gone:
            // the same to us. What it sent is still answered.
            inputEnded_ = true;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            close();
        }
        return false;
    }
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
        if (!readMore()) return false;
    }
    ParsedLine parsed = parseLine(line);
    client_.path.clear();  // headers are relative within one line only
    for (Command& command : parsed.commands) pending_.push_back(Pending{std::move(command), std::nullopt});
    if (parsed.syntaxError) pending_.push_back(Pending{std::nullopt, Error{kSyntaxError, parsed.detail}});
    pending_.push_back(Pending{std::nullopt, std::nullopt, true});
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
        if (lineAnswered_) lineReplies_ += ';';
        lineReplies_ += *outcome.reply;
        lineAnswered_ = true;
    }
}

// A line without a query has no response message; an empty reply (a value
// that is missing) still makes one.
void Connection::endLine() {
    if (lineAnswered_) {
        output_ += lineReplies_;
        output_ += '\n';
    }
    lineReplies_.clear();
    lineAnswered_ = false;
}

// A client that waits for a measurement or has not yet taken its replies is
// not idle.
void Connection::idleTimedOut() {
    if (closed_) return;
    if (busy() || unsent() > 0) {
        idleTimer_.start();
        return;
    }
    qCInfo(remoteLog) << "client idle for" << idleTimer_.interval() / 1000 << "s: closed";
    close();
}

// Everything the client sent has been carried out and answered.
bool Connection::finished() const {
    return inputEnded_ && !busy() && pending_.empty() && unsent() == 0 && !processing_;
}

// Writes what the socket takes now; the rest when it becomes writable.
void Connection::sendOutput() {
    while (unsent() > 0 && !closed_) {
        // MSG_NOSIGNAL: a client gone must not raise SIGPIPE in the program.
        const ssize_t n = ::send(fd_, output_.data() + sent_, unsent(), MSG_NOSIGNAL);
        if (n > 0) {
            sent_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        close();
        return;
    }
    if (closed_) return;
    if (unsent() == 0) {
        output_.clear();
        sent_ = 0;
        if (finished()) {
            close();
            return;
        }
    }
    // Work held back for the replies to go out goes on; queued, so that a
    // client that floods takes turns with the others.
    if (stalled_ && !processing_ && unsent() <= kMaxUnsentBytes) {
        stalled_ = false;
        QMetaObject::invokeMethod(this, &Connection::process, Qt::QueuedConnection);
    }
    watch();
}

// Reading waits while replies back up (the client's input then stays in the
// kernel, which holds the client up) and, beyond a bound, while a MEASure waits.
void Connection::watch() {
    writeNotifier_.setEnabled(unsent() > 0);
    readNotifier_.setEnabled(!inputEnded_ && unsent() <= kMaxUnsentBytes && !stalled_ &&
                             (!busy() || lines_.held() < kMaxHeldInput));
}

void Connection::close() {
    if (closed_) return;
    closed_ = true;
    waiting_.reset();
    measureTimer_.stop();
    idleTimer_.stop();
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    // The client hears of it now, not when the object is deleted later.
    ::shutdown(fd_, SHUT_RDWR);
    emit closed();
}

}  // namespace remote
