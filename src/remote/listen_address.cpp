/*
 * Parses the [HOST:]PORT text of a listening option into a ListenAddress and formats one back as
 * text. A host is checked and normalised by QHostAddress. Without a host, the struct's loopback
 * defaults stay. The port must be a plain number from 1 to 65535.
 */
#include "remote/listen_address.h"

#include <QHostAddress>
#include <charconv>

namespace remote {
namespace {

std::optional<uint16_t> portOf(const std::string& text) {
    unsigned value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts no sign or leading space, so "+5025", " 5025" and "5025x" are refused, as
    // is a value too large for unsigned.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    if (value < 1 || value > 65535) return std::nullopt;
    return static_cast<uint16_t>(value);
}

}  // namespace

std::string ListenAddress::text() const {
    // Any ':' marks IPv6, which gets brackets so the port's colon stays apart: "[::1]:5025".
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<ListenAddress> parseListenAddress(const std::string& text, std::string& error,
                                                const std::string& option) {
    ListenAddress address;
    std::string portText = text;
    // The last colon splits off the port, so "[::1]:5025" gives host "[::1]" and port "5025"; a
    // bare number has no host.
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        std::string host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        QHostAddress parsed;
        if (host.empty() || !parsed.setAddress(QString::fromStdString(host))) {
            error = option + ": '" + text + "' is no [HOST:]PORT with HOST an IP address";
            return std::nullopt;
        }
        // The host is kept as QHostAddress prints it, and loopback comes from the address itself.
        address.host = parsed.toString().toStdString();
        address.loopback = parsed.isLoopback();
    }
    const std::optional<uint16_t> port = portOf(portText);
    if (!port) {
        error = option + ": the port in '" + text + "' is not 1 to 65535";
        return std::nullopt;
    }
    address.port = *port;
    return address;
}

std::string exposureWarning(const ListenAddress& address, const std::string& listener, const std::string& can) {
    return listener + " listens on " + address.text() + ": anyone who can reach this machine can " + can;
}

}  // namespace remote
