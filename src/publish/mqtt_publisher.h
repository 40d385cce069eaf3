#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "publish/alarm_message.h"
#include "publish/bounded_queue.h"
#include "publish/broker_url.h"
#include "publish/delivery.h"
#include "publish/line_protocol.h"
#include "publish/reading.h"
#include "publish/status_message.h"

struct mosquitto;

namespace publish {

struct MosquittoLibrary;

struct MqttSettings {
    BrokerAddress broker;
    std::string caFile;    // mqtts only; empty: the system's certificates
    std::string user;      // empty: no login
    std::string password;  // from the environment only
    std::string clientId;
    std::string topicRoot;  // ROOT of ROOT/cycle, ROOT/status and ROOT/alarm
    std::size_t queueLimit = 100000;
};

// Publishes each cycle to ROOT/cycle (QoS 1, line protocol), each alarm that
// fires or clears to ROOT/alarm (QoS 1, JSON, not retained: an event, not a
// state) and the program's state to ROOT/status (retained, with a last
// will), through libmosquitto.
//
// Three threads meet here. The collect path calls publish(), which only
// copies the cycle into a bounded queue and wakes the sender. The sender
// (our own thread) takes readings oldest first, formats them and hands at
// most kInFlight of them to libmosquitto, and only while connected.
// libmosquitto's own network thread does every socket operation, reconnects
// with a backoff of 1 s doubling to 60 s, and keeps the readings it holds
// across a reconnect, sending them again first. A reading leaves our queue
// only when handed over, so a broker that is away holds at most the queue's
// limit plus kInFlight; beyond that the oldest are dropped and counted.
// Alarms wait in a queue of their own (kAlarmQueueLimit) and go out before
// the cycles waiting beside them.
class MqttPublisher {
public:
    static constexpr int kInFlight = 20;

    MqttPublisher(MqttSettings settings, Tags tags, Status status);
    // Ends as stop() does, without waiting for undelivered readings.
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Starts connecting; a broker that cannot be reached yet is fine (one
    // warning, then retries). False, with a reason, where the settings
    // cannot work at all (a CA file that cannot be used, ...).
    bool start(std::string& error);

    // The collect path: queues the cycle and returns.
    void publish(const Reading& reading);
    // The collect path too (an alarm fires in it): queues and returns.
    void publishAlarm(const AlarmMessage& alarm);
    // The run's state changed: "acquiring", "paused", "choosing".
    void setState(const std::string& state, std::chrono::system_clock::time_point since);
    void setBoardId(const std::string& id);

    // The orderly end: waits up to `flushFor` for the queue to be delivered,
    // publishes the offline status and disconnects. What is left undelivered
    // is counted as dropped.
    void stop(std::chrono::milliseconds flushFor);

    std::size_t queued() const;
    uint64_t dropped() const;  // cycles
    Delivery delivery() const;

private:
    // What a message handed to libmosquitto carries.
    enum class Sent : uint8_t { Status, Alarm, Cycle };

    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int mid);

    int connectOnce();
    bool startNetworkThread(std::string& error);
    bool connectFirstTime(std::unique_lock<std::mutex>& lock);
    void sendLoop();
    bool sendStatus();
    bool handOver(const std::string& topic, const std::string& payload, bool retain, int& mid);
    // handOver() without the lock, then this with it.
    void handedOver(Sent what, bool taken, int mid);
    void acknowledge(Sent what);
    void wake();
    std::string brokerName() const;

    const MqttSettings settings_;
    const Tags tags_;
    const std::string cycleTopic_;
    const std::string statusTopic_;
    const std::string alarmTopic_;
    const MosquittoLibrary* lib_ = nullptr;  // loaded by start()
    mosquitto* mosq_ = nullptr;
    BoundedQueue<Reading> queue_;
    BoundedQueue<AlarmMessage> alarms_{kAlarmQueueLimit};

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable changed_;
    Status status_;
    bool statusDirty_ = true;
    bool connected_ = false;
    bool everConnected_ = false;
    bool awayReported_ = false;
    bool refusedReported_ = false;
    bool stopping_ = false;
    bool draining_ = false;
    bool senderEnded_ = false;
    int inFlight_ = 0;  // handed over, not acknowledged: any kind
    // By message id, what is handed over and not acknowledged; the ids of
    // acknowledgements that came before handOver() returned the id.
    std::unordered_map<int, Sent> unacknowledged_;
    std::unordered_set<int> earlyAcknowledged_;
    Tally cycles_;  // its `dropped` only once stop() has counted the queue
    Tally alarmTally_;
    uint64_t reportedDropped_ = 0;
    bool loopStarted_ = false;
    int connectErrno_ = 0;
    std::thread sender_;
};

}  // namespace publish
