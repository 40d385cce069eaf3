/*
 * Serves a minimal HTTP write endpoint on one background thread. The constructor binds a loopback
 * port the kernel picks and starts serve(), which polls the listener and every client every 20 ms.
 * answer() cuts whole requests out of a client's buffer by Content-Length, and reply() applies the
 * rules and stores accepted lines. kept_ is shared between that thread and kept(), so both lock
 * mutex_.
 */
#include "write_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace publishtest {
namespace {

// 4 << 20 is 4 MiB, the cap on both a client's buffer and a declared body length.
constexpr std::size_t kMaxRequest = 4 << 20;
// A connection past this count is accepted and closed at once.
constexpr std::size_t kMaxClients = 16;

// Splits on '\n' without adding a trailing empty line: "a 1\nb 2\n" gives {"a 1", "b 2"}, while
// "a\n\nb" keeps its empty middle line.
std::vector<std::string> linesOf(const std::string& body) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < body.size();) {
        std::size_t end = body.find('\n', at);
        if (end == std::string::npos) end = body.size();
        lines.push_back(body.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string response(int status, const char* reason, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

WriteEndpoint::WriteEndpoint(Rules rules) : rules_(std::move(rules)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        if (listener_ >= 0) ::close(listener_);
        throw std::runtime_error("the write endpoint cannot listen");
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread(&WriteEndpoint::serve, this);
}

// The thread is joined before the listener closes, so serve() never polls a closed descriptor; it
// sees stopping_ within one 20 ms poll.
WriteEndpoint::~WriteEndpoint() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::vector<std::string> WriteEndpoint::kept() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_;
}

// fds[0] is the listener and fds[i] is clients[i - 1]. A closed client only gets fd -1 inside the
// loop and is erased afterwards, which keeps that pairing intact.
void WriteEndpoint::serve() {
    std::vector<Client> clients;
    while (!stopping_) {
        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
        if ((fds[0].revents & POLLIN) != 0) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0 && clients.size() < kMaxClients) {
                clients.push_back({fd, {}});
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            Client& c = clients[i - 1];
            char buffer[65536];
            const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
            if (n > 0) c.in.append(buffer, static_cast<std::size_t>(n));
            // The connection is closed on end of stream, a failed read, a buffer over the cap, or
            // an answer that failed.
            if (n <= 0 || c.in.size() > kMaxRequest || !answer(c)) {
                ::close(c.fd);
                c.fd = -1;
            }
        }
        clients.erase(std::remove_if(clients.begin(), clients.end(), [](const Client& c) { return c.fd < 0; }),
                      clients.end());
    }
    for (const Client& c : clients) ::close(c.fd);
}

bool WriteEndpoint::answer(Client& c) {
    for (;;) {
        const std::size_t headEnd = c.in.find("\r\n\r\n");
        if (headEnd == std::string::npos) return true;
        std::string head = c.in.substr(0, headEnd);
        for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::size_t at = head.find("\r\ncontent-length:");
        // 17 is the length of "\r\ncontent-length:", and without that header the body is taken as
        // empty. For example, with the head ending at 100 and a length of 50, the request is whole
        // once 154 bytes are buffered.
        const std::size_t length = at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 17, nullptr, 10);
        if (length > kMaxRequest) return false;
        if (c.in.size() < headEnd + 4 + length) return true;
        const std::string out = reply(c.in.substr(headEnd + 4, length));
        c.in.erase(0, headEnd + 4 + length);
        if (::write(c.fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return false;
    }
}

std::string WriteEndpoint::reply(const std::string& body) {
    if (body.size() > rules_.maxBody) return response(413, "Payload Too Large", "");
    const std::vector<std::string> lines = linesOf(body);
    for (const std::string& line : lines) {
        // One refused line refuses the whole body, so none of it is kept; the reply quotes at most
        // 40 characters of that line.
        if (rules_.refuse && rules_.refuse(line)) {
            return response(rules_.refusal, rules_.refusal == 400 ? "Bad Request" : "Unprocessable Entity",
                            "unable to parse '" + line.substr(0, 40) + "'");
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    kept_.insert(kept_.end(), lines.begin(), lines.end());
    return response(204, "No Content", "");
}

}  // namespace publishtest
