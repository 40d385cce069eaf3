#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace remote {

// Where --remote [HOST:]PORT (or --http) listens. HOST is an IP address ("[::1]" for
// IPv6 with a port); without it, the loopback address.
struct ListenAddress {
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    bool loopback = true;

    std::string text() const;  // "127.0.0.1:5025", "[::1]:5025"
};

// Nothing with `error` (one line, naming `option`) when `text` is no such
// address.
std::optional<ListenAddress> parseListenAddress(const std::string& text, std::string& error,
                                                const std::string& option = "--remote");

// The one line a listener beyond this machine prints at start: what
// `listener` it is and what anyone who reaches it `can` do.
std::string exposureWarning(const ListenAddress& address, const std::string& listener = "remote control",
                            const std::string& can = "drive the board");

}  // namespace remote
