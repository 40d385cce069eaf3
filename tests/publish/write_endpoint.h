#pragma once

// A write endpoint on a free loopback port that refuses as a proxy in front
// of a database (413 for a body over its limit) or a database with lines it
// cannot take (400 or 422, keeping none of the body) would. Its own thread
// answers HTTP/1.1 POSTs until the object ends; a connection sending more
// than a few megabytes is closed.

#include <atomic>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace publishtest {

class WriteEndpoint {
public:
    struct Rules {
        std::size_t maxBody = std::numeric_limits<std::size_t>::max();  // bytes; over it: 413
        std::function<bool(const std::string& line)> refuse;            // a line it matches: `refusal`
        int refusal = 400;
    };

    explicit WriteEndpoint(Rules rules);
    ~WriteEndpoint();
    WriteEndpoint(const WriteEndpoint&) = delete;
    WriteEndpoint& operator=(const WriteEndpoint&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/write"; }
    // The lines of the bodies it answered 204 to, in the order they came.
    std::vector<std::string> kept() const;

private:
    struct Client {
        int fd;
        std::string in;
    };
    void serve();
    // Answers every whole request `c` holds; false when it must be closed.
    bool answer(Client& c);
    std::string reply(const std::string& body);

    Rules rules_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> kept_;
    std::thread thread_;
};

}  // namespace publishtest
