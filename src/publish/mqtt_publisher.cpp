#include "publish/mqtt_publisher.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstring>

#include "publish/mosquitto_library.h"
#include "publish/publish_log.h"
#include "record/csv_text.h"

namespace publish {
namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr auto kStatusRefresh = std::chrono::seconds(10);
// A connection that is begun but not answered (a host that drops the packets,
// a TLS handshake that fails) reports nothing by itself: after this long
// without an answer the user hears of it once.
constexpr auto kFirstAnswer = std::chrono::seconds(5);
// Where Debian keeps the certificates a TLS broker is checked against when no
// --mqtt-ca is given.
constexpr const char* kSystemCertificates = "/etc/ssl/certs";

// Errors of mosquitto_publish that mean the message was refused outright;
// any other result leaves it in libmosquitto's hands (a QoS 1 message
// published while the connection is down waits there for the next one).
bool refusedOutright(int rc) {
    return rc == MOSQ_ERR_INVAL || rc == MOSQ_ERR_NOMEM || rc == MOSQ_ERR_PAYLOAD_SIZE ||
           rc == MOSQ_ERR_MALFORMED_UTF8 || rc == MOSQ_ERR_QOS_NOT_SUPPORTED || rc == MOSQ_ERR_OVERSIZE_PACKET;
}

int64_t utcMs(std::chrono::system_clock::time_point t) { return record::utcMilliseconds(t); }

std::string whyNot(const MosquittoLibrary& lib, int rc, int error) {
    if (rc != MOSQ_ERR_ERRNO) return lib.strerror(rc);
    return error != 0 ? std::strerror(error) : "cannot connect";
}

}  // namespace

MqttPublisher::MqttPublisher(MqttSettings settings, Tags tags, Status status)
    : settings_(std::move(settings)),
      tags_(std::move(tags)),
      cycleTopic_(settings_.topicRoot + "/cycle"),
      statusTopic_(settings_.topicRoot + "/status"),
      alarmTopic_(settings_.topicRoot + "/alarm"),
      queue_(settings_.queueLimit),
      status_(std::move(status)) {}

MqttPublisher::~MqttPublisher() { stop(std::chrono::milliseconds(0)); }

std::string MqttPublisher::brokerName() const {
    const BrokerAddress& b = settings_.broker;
    const bool v6 = b.host.find(':') != std::string::npos;
    return (v6 ? "[" + b.host + "]" : b.host) + ":" + std::to_string(b.port);
}

bool MqttPublisher::start(std::string& error) {
    lib_ = loadMosquitto(error);
    if (!lib_) return false;
    mosq_ = lib_->create(settings_.clientId.c_str(), true, this);
    if (!mosq_) {
        error = "cannot create an MQTT client (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    lib_->int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    lib_->connect_callback_set(mosq_, &MqttPublisher::onConnect);
    lib_->disconnect_callback_set(mosq_, &MqttPublisher::onDisconnect);
    lib_->publish_callback_set(mosq_, &MqttPublisher::onPublish);
    lib_->max_inflight_messages_set(mosq_, kInFlight);
    lib_->reconnect_delay_set(mosq_, 1, 60, true);
    const std::string will = lastWillJson();
    if (lib_->will_set(mosq_, statusTopic_.c_str(), static_cast<int>(will.size()), will.data(), 1, true) !=
        MOSQ_ERR_SUCCESS) {
        error = "the MQTT topic '" + settings_.topicRoot + "' cannot be published to";
        return false;
    }
    if (!settings_.user.empty() &&
        lib_->username_pw_set(mosq_, settings_.user.c_str(),
                              settings_.password.empty() ? nullptr : settings_.password.c_str()) != MOSQ_ERR_SUCCESS) {
        error = "the MQTT user '" + settings_.user + "' cannot be used";
        return false;
    }
    if (settings_.broker.tls) {
        const bool own = !settings_.caFile.empty();
        const int rc = lib_->tls_set(mosq_, own ? settings_.caFile.c_str() : nullptr,
                                     own ? nullptr : kSystemCertificates, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = own ? "the CA file '" + settings_.caFile + "' cannot be read"
                        : std::string("the system's certificates cannot be used for TLS");
            return false;
        }
    }
    lib_->log_callback_set(mosq_, [](mosquitto*, void* self, int level, const char* text) {
        // TLS problems reach us only through libmosquitto's log.
        if (level != MOSQ_LOG_ERR || !text || !std::strstr(text, "SSL")) return;
        auto* p = static_cast<MqttPublisher*>(self);
        std::lock_guard<std::mutex> lock(p->mutex_);
        if (p->refusedReported_) return;
        p->refusedReported_ = true;
        qCWarning(publishLog, "TLS with the MQTT broker at %s failed: %s", p->brokerName().c_str(), text);
    });

    const int rc = connectOnce();
    if (rc != MOSQ_ERR_SUCCESS) {
        std::lock_guard<std::mutex> lock(mutex_);
        awayReported_ = true;
        // A failed TLS handshake has said so already, in its own words.
        if (!refusedReported_) {
            qCWarning(
                publishLog,
                "the MQTT broker at %s cannot be reached (%s): up to %zu cycles wait and are sent once it answers",
                brokerName().c_str(), whyNot(*lib_, rc, connectErrno_).c_str(), queue_.limit());
        }
    } else if (!startNetworkThread(error)) {
        return false;
    }
    sender_ = std::thread(&MqttPublisher::sendLoop, this);
    return true;
}

int MqttPublisher::connectOnce() {
    errno = 0;
    const int rc = lib_->connect_async(mosq_, settings_.broker.host.c_str(), settings_.broker.port, kKeepAliveSeconds);
    connectErrno_ = errno;
    return rc;
}

bool MqttPublisher::startNetworkThread(std::string& error) {
    if (lib_->loop_start(mosq_) != MOSQ_ERR_SUCCESS) {
        error = "cannot start the MQTT client's thread";
        return false;
    }
    loopStarted_ = true;
    return true;
}

// libmosquitto's thread reconnects by itself once a connection has begun; a
// first attempt that fails at once (refused, a name that does not resolve)
// is retried here with the same backoff before that thread is started.
bool MqttPublisher::connectFirstTime(std::unique_lock<std::mutex>& lock) {
    auto backoff = std::chrono::seconds(1);
    while (!stopping_ && !draining_) {
        changed_.wait_for(lock, backoff, [&] { return stopping_ || draining_; });
        if (stopping_ || draining_) return false;
        lock.unlock();
        const bool connecting = connectOnce() == MOSQ_ERR_SUCCESS;
        std::string error;
        const bool started = connecting && startNetworkThread(error);
        lock.lock();
        if (started) return true;
        if (connecting) {
            qCWarning(publishLog, "%s", error.c_str());
            return false;
        }
        backoff = std::min(backoff * 2, std::chrono::seconds(60));
    }
    return false;
}

void MqttPublisher::publish(const Reading& reading) {
    queue_.push(reading);
    wake();
}

void MqttPublisher::publishAlarm(const AlarmMessage& alarm) {
    alarms_.push(alarm);
    wake();
}

void MqttPublisher::wake() {
    // The lock orders this wake after the sender's look at the queue, so
    // that it cannot be lost between that look and the sender's wait.
    { std::lock_guard<std::mutex> lock(mutex_); }
    changed_.notify_one();
}

void MqttPublisher::setState(const std::string& state, std::chrono::system_clock::time_point since) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (draining_) return;
        status_.state = state;
        status_.sinceUtcMs = utcMs(since);
        statusDirty_ = true;
    }
    changed_.notify_one();
}

void MqttPublisher::setBoardId(const std::string& id) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (status_.id == id) return;
        status_.id = id;
        statusDirty_ = true;
    }
    changed_.notify_one();
}

std::size_t MqttPublisher::queued() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size() + static_cast<std::size_t>(inFlight_);
}

uint64_t MqttPublisher::dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.dropped() + cycles_.dropped;
}

Delivery MqttPublisher::delivery() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Delivery d;
    d.to = "the MQTT broker at " + brokerName();
    d.cycles = cycles_;
    d.cycles.dropped += queue_.dropped();
    d.alarms = alarmTally_;
    d.alarms.dropped += alarms_.dropped();
    return d;
}

void MqttPublisher::onConnect(mosquitto*, void* self, int rc) {
    auto* p = static_cast<MqttPublisher*>(self);
    {
        std::lock_guard<std::mutex> lock(p->mutex_);
        if (rc == 0) {
            p->connected_ = true;
            p->everConnected_ = true;
            p->statusDirty_ = true;
            p->refusedReported_ = false;
            if (p->awayReported_) {
                qCWarning(publishLog, "the MQTT broker at %s answers again: sending %zu queued cycles",
                          p->brokerName().c_str(), p->queue_.size() + static_cast<std::size_t>(p->inFlight_));
            }
            p->awayReported_ = false;
        } else if (!p->refusedReported_) {
            p->refusedReported_ = true;
            qCWarning(publishLog, "the MQTT broker at %s refused the connection: %s", p->brokerName().c_str(),
                      p->lib_->connack_string(rc));
        }
    }
    p->changed_.notify_one();
}

void MqttPublisher::onDisconnect(mosquitto*, void* self, int rc) {
    auto* p = static_cast<MqttPublisher*>(self);
    std::lock_guard<std::mutex> lock(p->mutex_);
    p->connected_ = false;
    if (rc == 0 || p->stopping_ || p->awayReported_) return;
    p->awayReported_ = true;
    qCWarning(publishLog, "lost the MQTT broker at %s (%s): cycles wait in the queue and are sent once it answers",
              p->brokerName().c_str(), p->lib_->strerror(rc));
}

void MqttPublisher::onPublish(mosquitto*, void* self, int mid) {
    auto* p = static_cast<MqttPublisher*>(self);
    {
        std::lock_guard<std::mutex> lock(p->mutex_);
        if (p->inFlight_ > 0) --p->inFlight_;
        const auto it = p->unacknowledged_.find(mid);
        if (it != p->unacknowledged_.end()) {
            p->acknowledge(it->second);
            p->unacknowledged_.erase(it);
        } else {
            p->earlyAcknowledged_.insert(mid);  // libmosquitto's thread was quicker than handOver()
        }
    }
    p->changed_.notify_all();
}

void MqttPublisher::acknowledge(Sent what) {
    if (what == Sent::Cycle) ++cycles_.delivered;
    if (what == Sent::Alarm) ++alarmTally_.delivered;
}

bool MqttPublisher::handOver(const std::string& topic, const std::string& payload, bool retain, int& mid) {
    const int rc =
        lib_->publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, retain);
    if (!refusedOutright(rc)) return true;
    qCWarning(publishLog, "the MQTT client refused a message for %s: %s", topic.c_str(), lib_->strerror(rc));
    return false;
}

void MqttPublisher::handedOver(Sent what, bool taken, int mid) {
    if (!taken) {
        --inFlight_;
        if (what == Sent::Cycle) ++cycles_.refused;
        if (what == Sent::Alarm) ++alarmTally_.refused;
        return;
    }
    if (earlyAcknowledged_.erase(mid) > 0) {
        acknowledge(what);
    } else {
        unacknowledged_[mid] = what;
    }
}

void MqttPublisher::sendLoop() {
    // Batch work: woken by the collect path, the sender must not take the
    // processor from it there and then (a thread of the normal policy would
    // preempt its waker, and the collect step would pay for the whole send).
    // A batch thread runs on a free core or once the collect step is done.
    sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    const auto started = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    if (!loopStarted_ && !connectFirstTime(lock)) {
        senderEnded_ = true;  // nothing will be sent: stop() need not wait
        changed_.notify_all();
        return;
    }
    uint64_t lastQueued = 0;
    uint64_t lastDropped = 0;
    auto lastStatus = std::chrono::steady_clock::now();
    std::string payload;
    while (!stopping_) {
        changed_.wait_for(lock, everConnected_ ? kStatusRefresh : kFirstAnswer, [&] {
            return stopping_ ||
                   (connected_ && inFlight_ < kInFlight && (statusDirty_ || queue_.size() > 0 || alarms_.size() > 0));
        });
        if (stopping_) break;
        if (!everConnected_ && !awayReported_ && !refusedReported_ &&
            std::chrono::steady_clock::now() - started >= kFirstAnswer) {
            awayReported_ = true;
            qCWarning(publishLog,
                      "the MQTT broker at %s does not answer: up to %zu cycles wait and are sent once it does",
                      brokerName().c_str(), queue_.limit());
        }
        if (!connected_) continue;
        const uint64_t queued = queue_.size() + static_cast<uint64_t>(inFlight_);
        const uint64_t dropped = queue_.dropped();
        if (std::chrono::steady_clock::now() - lastStatus >= kStatusRefresh &&
            (queued != lastQueued || dropped != lastDropped)) {
            statusDirty_ = true;
        }
        if (statusDirty_ && inFlight_ < kInFlight) {
            statusDirty_ = false;
            Status s = status_;
            s.queued = lastQueued = queued;
            s.dropped = lastDropped = dropped;
            lastStatus = std::chrono::steady_clock::now();
            ++inFlight_;
            lock.unlock();
            int mid = 0;
            const bool taken = handOver(statusTopic_, statusJson(s), true, mid);
            lock.lock();
            handedOver(Sent::Status, taken, mid);
        }
        // An alarm is what a lab waits for: it does not queue behind the
        // cycles of an outage.
        while (connected_ && inFlight_ < kInFlight && !stopping_) {
            AlarmMessage alarm;
            if (!alarms_.pop(alarm)) break;
            ++inFlight_;
            lock.unlock();
            int mid = 0;
            const bool taken = handOver(alarmTopic_, alarmJson(alarm), false, mid);
            lock.lock();
            handedOver(Sent::Alarm, taken, mid);
        }
        while (connected_ && inFlight_ < kInFlight && !stopping_) {
            Reading reading;
            if (!queue_.pop(reading)) break;
            payload.clear();
            if (appendLines(payload, reading, tags_) == 0) continue;  // nothing measured: no message
            ++inFlight_;
            lock.unlock();
            int mid = 0;
            const bool taken = handOver(cycleTopic_, payload, false, mid);
            lock.lock();
            handedOver(Sent::Cycle, taken, mid);
        }
        changed_.notify_all();  // stop() waits for the queue to empty
    }
}

void MqttPublisher::stop(std::chrono::milliseconds flushFor) {
    if (!mosq_) return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!stopping_ && sender_.joinable()) {
        draining_ = true;
        status_.state = "offline";
        status_.sinceUtcMs = utcMs(std::chrono::system_clock::now());
        statusDirty_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, flushFor, [&] {
            return senderEnded_ || (!statusDirty_ && inFlight_ == 0 && queue_.size() == 0 && alarms_.size() == 0);
        });
    }
    stopping_ = true;
    lock.unlock();
    changed_.notify_all();
    if (sender_.joinable()) sender_.join();
    lib_->disconnect(mosq_);
    if (loopStarted_) lib_->loop_stop(mosq_, false);
    loopStarted_ = false;
    // No callback comes any more: what is unacknowledged now is lost and
    // counts as dropped, as does what still waits in the queues; the end of
    // the run says how many.
    lock.lock();
    for (const auto& entry : unacknowledged_) {
        if (entry.second == Sent::Cycle) ++cycles_.dropped;
        if (entry.second == Sent::Alarm) ++alarmTally_.dropped;
    }
    unacknowledged_.clear();
    inFlight_ = 0;
    queue_.dropAll();
    alarms_.dropAll();
    lock.unlock();
    lib_->destroy(mosq_);
    mosq_ = nullptr;
}

}  // namespace publish
