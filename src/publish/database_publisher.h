#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "publish/alarm_message.h"
#include "publish/bounded_queue.h"
#include "publish/database_url.h"
#include "publish/line_protocol.h"
#include "publish/reading.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace publish {

struct DatabaseSettings {
    DatabaseTarget target;
    std::string token;  // from the environment only; empty: none
    std::size_t queueLimit = 100000;
};

// What the collect path and the sending thread share.
struct DatabaseQueue {
    DatabaseQueue(DatabaseSettings s, Tags t)
        : settings(std::move(s)), tags(std::move(t)), cycles(settings.queueLimit) {}
    const DatabaseSettings settings;
    const Tags tags;
    BoundedQueue<Reading> cycles;
    BoundedQueue<AlarmMessage> alarms{kAlarmQueueLimit};
    std::atomic<uint64_t> rejected{0};  // cycles the database refused for good
    std::atomic<uint64_t> written{0};   // cycles the database accepted
    std::atomic<bool> busy{false};      // a request is on its way
};

class DatabaseSender;

// Writes the cycles as line protocol to a time-series database over HTTP.
// The collect path only queues; a thread of its own batches the queue every
// second (at most 500 lines a request), posts it through Qt Network, removes
// what the database accepted, and retries what it did not with a backoff of
// 1 s doubling to 60 s. The queue is bounded like the MQTT one. Alarms are
// lines of their own measurement (see appendAlarmLine), queued apart and
// sent first in a batch.
class DatabasePublisher {
public:
    DatabasePublisher(DatabaseSettings settings, Tags tags);
    // Ends as stop() does, without waiting.
    ~DatabasePublisher();
    DatabasePublisher(const DatabasePublisher&) = delete;
    DatabasePublisher& operator=(const DatabasePublisher&) = delete;

    void start();
    // The collect path: queues the cycle and returns.
    void publish(const Reading& reading) { shared_.cycles.push(reading); }
    void publishAlarm(const AlarmMessage& alarm) { shared_.alarms.push(alarm); }
    // Sends what is queued, waiting up to `flushFor`; what is left is counted
    // as dropped, with one warning.
    void stop(std::chrono::milliseconds flushFor);

    std::size_t queued() const { return shared_.cycles.size(); }
    uint64_t dropped() const { return shared_.cycles.dropped() + shared_.rejected; }
    uint64_t written() const { return shared_.written; }
    std::size_t alarmsQueued() const { return shared_.alarms.size(); }

private:
    DatabaseQueue shared_;
    QThread thread_;
    DatabaseSender* sender_ = nullptr;  // lives on thread_, deleted there
    bool started_ = false;
};

// The part of the publisher that lives on its thread.
class DatabaseSender : public QObject {
    Q_OBJECT

public:
    static constexpr int kBatchLines = 500;

    explicit DatabaseSender(DatabaseQueue& queue) : queue_(queue) {}
    void begin();
    // Sends a batch unless one is on its way or a retry is waiting.
    void flush();
    // From now on retries do not wait out their backoff.
    void finish();

private:
    // What one request carries: the last queue numbers of its alarms and
    // cycles (0: none), how many cycles, and whether more was left waiting.
    struct Batch {
        uint64_t lastAlarm = 0;
        uint64_t lastCycle = 0;
        std::size_t cycles = 0;
        bool more = false;
    };
    void onFinished(QNetworkReply* reply, const Batch& batch);
    void removeSent(const Batch& batch);
    void retryLater(const std::string& why);

    DatabaseQueue& queue_;
    QNetworkAccessManager* network_ = nullptr;
    QTimer* timer_ = nullptr;
    std::chrono::seconds backoff_{0};
    std::chrono::steady_clock::time_point retryAt_{};
    bool failing_ = false;
    bool finishing_ = false;
};

}  // namespace publish
