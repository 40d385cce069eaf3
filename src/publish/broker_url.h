#pragma once

#include <optional>
#include <string>

namespace publish {

// Where the MQTT broker is: mqtt://host[:1883] or mqtts://host[:8883] (TLS).
// An IPv6 address goes in brackets: mqtt://[::1]:1883.
struct BrokerAddress {
    std::string host;
    int port = 1883;
    bool tls = false;
};

// The address, or nothing and the reason in one line. A user or password in
// the URL is refused: the user comes from --mqtt-user, the password only from
// the environment, so that no secret shows in a process list or shell history.
std::optional<BrokerAddress> parseBrokerUrl(const std::string& url, std::string& error);

}  // namespace publish
