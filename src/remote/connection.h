#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "remote/commands.h"
#include "remote/line_buffer.h"

namespace remote {

// One client: its socket, input buffer, error queue and the MEASure query it
// may be waiting on. Commands run in the order they came; while a MEASure
// waits for its cycle the later ones wait too, so replies keep their order.
// Nothing here blocks: a waiting query is a state, answered from
// cycleCompleted() or its timer.
//
// One line is one program message and gets one response message: the
// replies of its queries joined by ';' and ended by a single LF, so that a
// client reading one line per line it wrote never falls out of step.
//
// A client that shuts down its sending side still gets every reply to what
// it sent; the connection closes once they are out. One that sends nothing
// for the idle time is closed, so that forgotten clients do not hold the
// server's places for ever.
//
// The socket is a plain descriptor with two notifiers rather than a
// QTcpSocket: a query then costs one wake-up, one read and one write, which
// is what keeps many polling clients cheap.
class Connection : public QObject {
    Q_OBJECT

public:
    // How long a MEASure query waits for its cycle.
    static constexpr int kMeasureTimeoutMs = 10000;
    // Replies held for a client that does not read them before its input is
    // left unread (in the kernel's buffer, which then holds the client up).
    static constexpr std::size_t kMaxUnsentBytes = std::size_t{256} * 1024;
    // Input held while a MEASure waits, before reading stops likewise.
    static constexpr std::size_t kMaxHeldInput = std::size_t{64} * 1024;

    // Takes the connected socket `fd` over; it is closed with the connection.
    Connection(int fd, Commands& commands, std::chrono::milliseconds idleTimeout, QObject* parent = nullptr);
    ~Connection() override;

    void cycleCompleted(const record::Cycle& cycle);
    // An error no command of this client caused, for its queue.
    void report(const Error& error) { client_.errors.push(error); }
    bool waiting() const { return waiting_.has_value(); }

signals:
    // The client has gone; the connection may be deleted.
    void closed();

private:
    // A command of a line read, the syntax error that ended the line, or
    // the line's end, where its response message goes out.
    struct Pending {
        std::optional<Command> command;
        std::optional<Error> error;
        bool endOfLine = false;
    };

    void readable();
    void process();
    bool readMore();
    bool takeLine();
    void run(const Command& command);
    void answer(const Outcome& outcome);
    void measureTimedOut();
    bool busy() const { return waiting_.has_value(); }
    void endLine();
    void idleTimedOut();
    bool finished() const;
    void sendOutput();
    void watch();
    void close();
    std::size_t unsent() const { return output_.size() - sent_; }

    int fd_;
    Commands& commands_;
    QSocketNotifier readNotifier_;
    QSocketNotifier writeNotifier_;
    Client client_;
    LineBuffer lines_;
    std::deque<Pending> pending_;
    std::optional<Measurement> waiting_;
    QTimer measureTimer_;
    QTimer idleTimer_;
    std::string lineReplies_;    // the replies of the line being carried out
    bool lineAnswered_ = false;  // one of them was a reply (it may be empty)
    std::string output_;
    std::size_t sent_ = 0;
    bool processing_ = false;
    bool stalled_ = false;     // commands held back until replies have gone out
    bool drained_ = true;      // the last read took all there was
    bool inputEnded_ = false;  // the client will send nothing more
    bool closed_ = false;
};

}  // namespace remote
