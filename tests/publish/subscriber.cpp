/*
 * Runs a libmosquitto client on the library's own network thread, with clean session off so the
 * broker keeps its session. The constructor connects, starts that thread and blocks until
 * onConnect has sent the subscription. onMessage then appends each message under the mutex and
 * wakes the condition variable that waitFor sleeps on. messages() and payloads() read copies.
 */
#include "subscriber.h"

#include <mosquitto.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

namespace publishtest {

Subscriber::Subscriber(int port, const std::string& pattern, const std::string& caFile) : pattern_(pattern) {
    mosquitto_lib_init();
    static std::atomic<int> serial{0};
    // The process id plus a per-process counter gives each subscriber its own client id, the key
    // under which the broker keeps its session.
    const std::string id = "cs-test-sub-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    mosq_ = mosquitto_new(id.c_str(), false, this);
    if (!mosq_) throw std::runtime_error("mosquitto_new failed");
    mosquitto_connect_callback_set(mosq_, &Subscriber::onConnect);
    mosquitto_message_callback_set(mosq_, &Subscriber::onMessage);
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    if (!caFile.empty() && mosquitto_tls_set(mosq_, caFile.c_str(), nullptr, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("the subscriber cannot use " + caFile);
    }
    if (mosquitto_connect(mosq_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) {
        throw std::runtime_error("the subscriber cannot connect");
    }
    mosquitto_loop_start(mosq_);
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(5), [&] { return subscribed_; })) {
        throw std::runtime_error("the subscriber was not subscribed");
    }
}

Subscriber::~Subscriber() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
}

// Runs again after each reconnect and subscribes again at QoS 1; a refused connect does nothing.
void Subscriber::onConnect(mosquitto* m, void* self, int rc) {
    auto* s = static_cast<Subscriber*>(self);
    if (rc != 0) return;
    mosquitto_subscribe(m, nullptr, s->pattern_.c_str(), 1);
    std::lock_guard<std::mutex> lock(s->mutex_);
    s->subscribed_ = true;
    s->changed_.notify_all();
}

void Subscriber::onMessage(mosquitto*, void* self, const mosquitto_message* m) {
    auto* s = static_cast<Subscriber*>(self);
    std::lock_guard<std::mutex> lock(s->mutex_);
    // The payload is copied by its length, as it need not end in a NUL.
    s->messages_.push_back({m->topic,
                            std::string(static_cast<const char*>(m->payload), static_cast<std::size_t>(m->payloadlen)),
                            m->retain});
    s->changed_.notify_all();
}

std::vector<Message> Subscriber::messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

bool Subscriber::waitFor(const std::function<bool(const std::vector<Message>&)>& pred,
                         std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // `pred` runs under the lock, once straight away and again on each new message.
    return changed_.wait_for(lock, timeout, [&] { return pred(messages_); });
}

std::vector<std::string> Subscriber::payloads(const std::string& topic) const {
    std::vector<std::string> out;
    for (const Message& m : messages()) {
        if (m.topic == topic) out.push_back(m.payload);
    }
    return out;
}

}  // namespace publishtest
