#pragma once

#include <QObject>
#include <QTimer>
#include <deque>
#include <optional>

#include "remote/commands.h"
#include "remote/line_buffer.h"

class QTcpSocket;

namespace remote {

// One client: its socket, input buffer, error queue and the MEASure query it
// may be waiting on. Commands run in the order they came; while a MEASure
// waits for its cycle the later ones wait too (their bytes stay in the
// socket, whose buffer is bounded), so replies keep their order. Nothing
// here blocks: a waiting query is a state, answered from cycleCompleted()
// or its timer.
class Connection : public QObject {
    Q_OBJECT

public:
    // How long a MEASure query waits for its cycle.
    static constexpr int kMeasureTimeoutMs = 10000;
    // Replies held for a client that does not read them before its input
    // is left unread.
    static constexpr qint64 kMaxUnsentBytes = 256 * 1024;

    // Takes the socket over (as a child).
    Connection(QTcpSocket* socket, Commands& commands, QObject* parent = nullptr);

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

    void process();
    bool takeLine();
    void run(const Command& command);
    void answer(const Outcome& outcome);
    void measureTimedOut();

    QTcpSocket* socket_;
    Commands& commands_;
    Client client_;
    LineBuffer lines_;
    std::deque<Pending> pending_;
    std::optional<Measurement> waiting_;
    QTimer measureTimer_;
    bool processing_ = false;
};

}  // namespace remote
