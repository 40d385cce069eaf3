#pragma once

// A subscriber to the broker as a lab's collector would be one: libmosquitto,
// QoS 1, a session the broker keeps across a restart (clean session off), so
// that what the broker accepted while it was away from us still arrives.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace publishtest {

struct Message {
    std::string topic;
    std::string payload;
    bool retained = false;
};

class Subscriber {
public:
    // Connects to 127.0.0.1:port and subscribes to `pattern`; throws when the
    // broker does not confirm within 5 s.
    // With `caFile`, over TLS checked against that CA.
    Subscriber(int port, const std::string& pattern, const std::string& caFile = {});
    ~Subscriber();
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    std::vector<Message> messages() const;
    // Waits until `pred(messages)` holds; false after `timeout`.
    bool waitFor(const std::function<bool(const std::vector<Message>&)>& pred, std::chrono::milliseconds timeout);
    // The payloads on one topic, in arrival order.
    std::vector<std::string> payloads(const std::string& topic) const;

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* m);

    mosquitto* mosq_ = nullptr;
    std::string pattern_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
    bool subscribed_ = false;
};

}  // namespace publishtest
