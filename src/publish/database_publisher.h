#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "publish/alarm_message.h"
#include "publish/bounded_queue.h"
#include "publish/channel.h"
#include "publish/database_url.h"
#include "publish/delivery.h"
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
    int batchLines = 500;                           // lines a request carries at most
    std::chrono::milliseconds flushEvery{1000};     // how often the queue is looked at
    std::chrono::milliseconds answerWithin{10000};  // a request unanswered this long is retried
};

// What the collect path and the sending thread share.
struct DatabaseQueue {
    DatabaseQueue(DatabaseSettings s, Tags t)
        : settings(std::move(s)), tags(std::move(t)), cycles(settings.queueLimit) {}
    const DatabaseSettings settings;
    const Tags tags;
    BoundedQueue<Reading> cycles;
    BoundedQueue<AlarmMessage> alarms{kAlarmQueueLimit};
    std::atomic<uint64_t> cyclesWritten{0};  // every line of them accepted
    std::atomic<uint64_t> cyclesRefused{0};  // a line of them, or more, refused for good
    std::atomic<uint64_t> linesRefused{0};   // the lines of those cycles that were refused
    std::atomic<uint64_t> alarmsWritten{0};
    std::atomic<uint64_t> alarmsRefused{0};
    std::atomic<bool> busy{false};  // a batch is under way
};

class DatabaseSender;

// Writes the cycles as line protocol to a time-series database over HTTP.
// The collect path only queues; a thread of its own batches the queue every
// second (at most 500 lines a request), posts it through Qt Network, removes
// what the database accepted, and retries what it did not with a backoff of
// 1 s doubling to 60 s. The queue is bounded like the MQTT one. Alarms are
// lines of their own measurement (see appendAlarmLine), queued apart and
// sent first in a batch.
//
// A refusal is narrowed down to the lines it is about: a batch too large
// (413, as a proxy answers) is halved until its parts go, a single line too
// large being refused; a batch with lines the database cannot take (400,
// 422) is halved until the parts that go have gone and each line refused
// stands alone. Only those lines are dropped, and counted.
class DatabasePublisher final : public Channel {
public:
    DatabasePublisher(DatabaseSettings settings, Tags tags);
    // Ends as stop() does, without waiting.
    ~DatabasePublisher() override;
    DatabasePublisher(const DatabasePublisher&) = delete;
    DatabasePublisher& operator=(const DatabasePublisher&) = delete;

    void start() override;
    // The collect path: queues the cycle and returns.
    void publish(const Reading& reading) override { shared_.cycles.push(reading); }
    void publishAlarm(const AlarmMessage& alarm) override { shared_.alarms.push(alarm); }
    // Sends what is queued, waiting up to `flushFor`; what is left is counted
    // as dropped.
    void stop(std::chrono::milliseconds flushFor) override;

    std::size_t queued() const { return shared_.cycles.size(); }
    uint64_t dropped() const { return shared_.cycles.dropped(); }
    uint64_t written() const { return shared_.cyclesWritten; }
    std::size_t alarmsQueued() const { return shared_.alarms.size(); }
    Delivery delivery() const override;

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
    explicit DatabaseSender(DatabaseQueue& queue) : queue_(queue) {}
    void begin();
    // Sends a batch unless one is on its way or a retry is waiting.
    void flush();
    // From now on retries do not wait out their backoff.
    void finish();

private:
    // The lines taken from the queue for one batch, alarms first, and what
    // is still to be sent of them: ranges of lines, the next one last.
    struct Batch {
        uint64_t lastAlarm = 0;  // queue numbers, 0: none
        uint64_t lastCycle = 0;
        std::size_t alarms = 0;
        std::size_t cycles = 0;
        std::vector<std::string> lines;
        std::vector<std::size_t> owner;  // per line: its alarm (0..alarms-1) or cycle (alarms..)
        std::vector<bool> refused;       // per line
        std::vector<std::pair<std::size_t, std::size_t>> toSend;
        bool more = false;    // the queue held more than this batch
        std::string refusal;  // the first refusal's reply, for the warning
    };
    bool takeBatch();
    void sendNext();
    void onFinished(QNetworkReply* reply);
    void tookRange();
    void narrowDown(int status, const std::string& answer);
    void settleBatch();
    void retryLater(const std::string& why);

    DatabaseQueue& queue_;
    QNetworkAccessManager* network_ = nullptr;
    QTimer* timer_ = nullptr;
    std::optional<Batch> batch_;
    std::chrono::seconds backoff_{0};
    std::chrono::steady_clock::time_point retryAt_{};
    bool failing_ = false;
    bool finishing_ = false;
};

}  // namespace publish
