#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace headless {

// SIGINT and SIGTERM as events of the event loop rather than handlers: the
// signals are blocked and read from a signalfd, so no code of ours or of Qt
// ever runs inside a signal handler.
class StopSignals {
public:
    // Blocks both signals in the calling thread, and so in every thread it
    // starts afterwards. Create it before any other thread exists: a thread
    // that does not block them would take them with the default action.
    StopSignals();
    // Closes the descriptor; the signals stay blocked until the process ends.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Calls `handler` with the signal's number on the event loop of the
    // calling thread, once per signal received (also for one that arrived
    // before). Needs the application object.
    void listen(std::function<void(int signal)> handler);
    // Signals wait in the descriptor again; before the application object goes.
    void stopListening();

private:
    void readPending();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(int)> handler_;
};

}  // namespace headless
