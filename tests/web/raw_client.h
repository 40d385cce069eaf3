#pragma once

// A plain TCP client on loopback with blocking calls bounded in time, so that
// a test can be the rude client a server must survive: one that sends half
// a request, a huge one, or never reads.

#include <chrono>
#include <string>

class RawClient {
public:
    // Connects to 127.0.0.1:port; connected() says whether it worked.
    // `receiveBuffer` > 0 shrinks the socket's receive buffer first.
    explicit RawClient(int port, int receiveBuffer = 0);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(const std::string& bytes);
    // Everything until the server closes, or what came within `timeout`.
    std::string readUntilClosed(std::chrono::milliseconds timeout);
    // Reads until `text` has come (true) or `timeout` passed (false).
    bool readUntil(const std::string& text, std::chrono::milliseconds timeout);
    // Whether the server closed the connection within `timeout` (whatever
    // it sent before is read and dropped).
    bool closedWithin(std::chrono::milliseconds timeout);
    const std::string& received() const { return received_; }

private:
    // One read of what is there within `timeout`: false on the end or a
    // timeout (`ended_` says which).
    bool readSome(std::chrono::milliseconds timeout);

    int fd_ = -1;
    bool ended_ = false;
    std::string received_;
};

// The status code of an HTTP reply ("HTTP/1.1 405 ..." -> 405); 0 when none.
int statusOf(const std::string& reply);
