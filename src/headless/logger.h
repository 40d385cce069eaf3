#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <string>

#include "station/exit_status.h"

namespace station {
class Station;
}

namespace headless {

class StopSignals;

// The front panel's acquisition without the window: a station's run until a
// deadline, a stop signal or a failure. Lives on the thread that calls run().
class Logger final : public QObject {
public:
    // `station` must outlive the logger.
    explicit Logger(station::Station& station);
    // Ends and joins a worker that is still running.
    ~Logger() override;

    // Identifies the board, opens the recording and acquires until the
    // duration ends, `stops` reports a signal or something fails; the worker
    // has ended when it returns. Needs the application object. Without
    // circuits (remote control) it waits in the choosing state instead, for
    // a client to choose and start.
    station::Result run(StopSignals& stops);

private:
    void armDeadline(std::chrono::seconds duration);
    void checkDeadline();
    void finish(station::Result result);

    station::Station& station_;
    bool failOnAlarm_ = false;

    QEventLoop loop_;
    QTimer deadlineTimer_;
    std::chrono::steady_clock::time_point deadline_{};
    bool finished_ = false;
    station::Result result_;
};

}  // namespace headless
