#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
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
    static constexpr std::size_t kMaxUnsentBytes = 256 * 1024;
    // Input held while a MEASure waits, before reading stops likewise.
    static constexpr std::size_t kMaxHeldInput = 64 * 1024;

    // Takes the connected socket `fd` over; it is closed with the connection.
    Connection(int fd, Commands& commands, QObject* parent = nullptr);
    ~Connection() override;

    void cycleCompleted(const record::Cycle& cycle);
    bool waiting() const { return waiting_.has_value(); }

signals:
    // The client has gone; the connection may be deleted.
    void closed();

private:
    // A command of a line read, or the syntax error that ended the line.
    struct Pending {
        std::optional<Command> command;
        std::optional<Error> error;
    };

    void readable();
    void process();
    bool readMore();
    bool takeLine();
    void run(const Command& command);
    void answer(const Outcome& outcome);
    void measureTimedOut();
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
    std::string output_;
    std::size_t sent_ = 0;
    bool processing_ = false;
    bool stalled_ = false;  // commands held back until replies have gone out
    bool drained_ = true;   // the last read took all there was
    bool closed_ = false;
};

}  // namespace remote
