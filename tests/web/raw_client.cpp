/*
 * A loopback TCP client for tests whose reads all go through readSome, which appends to received_
 * and sets ended_ once the peer closes or recv fails. The bounded reads compute one deadline from
 * their timeout and keep handing poll the milliseconds still left, so the whole call is bounded by
 * that single timeout. received_ is never cleared, so each read method also sees what earlier
 * calls collected. statusOf reads the three-digit code of an HTTP/1.1 reply.
 */
#include "raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped to 0 once the deadline has passed, so poll never gets a negative timeout, which would
// make it wait without limit.
int millisecondsLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

RawClient::RawClient(int port, int receiveBuffer) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    // Set before connect, since the receive window is settled while the connection is made.
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        // Back to -1 so connected() reports false and the destructor does not close the descriptor
        // again.
        fd_ = -1;
    }
}

RawClient::~RawClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawClient::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE,
        // which would end the test process; the loop covers partial sends.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool RawClient::readSome(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    // A timeout or poll error returns false without setting ended_, which is how callers tell a
    // timeout from the end.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    // 0 is an orderly close and a negative value an error; both count as the end.
    if (n <= 0) {
        ended_ = true;
        return false;
    }
    received_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

std::string RawClient::readUntilClosed(std::chrono::milliseconds timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    while (!ended_ && millisecondsLeft(end) > 0) readSome(std::chrono::milliseconds(millisecondsLeft(end)));
    return received_;
}

bool RawClient::readUntil(const std::string& text, std::chrono::milliseconds timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    while (received_.find(text) == std::string::npos) {
        if (ended_ || millisecondsLeft(end) == 0) return false;
        readSome(std::chrono::milliseconds(millisecondsLeft(end)));
    }
    return true;
}

bool RawClient::closedWithin(std::chrono::milliseconds timeout) {
    readUntilClosed(timeout);
    return ended_;
}

int statusOf(const std::string& reply) {
    // The prefix is 9 characters and the code 3 more, hence 12; "HTTP/1.1 405 Method" gives
    // substr(9, 3) = "405", so 405; std::stoi throws if those characters don't start with a digit.
    if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
    return std::stoi(reply.substr(9, 3));
}
