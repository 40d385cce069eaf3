#include "publish/broker_url.h"

#include <cctype>

namespace publish {
namespace {

// At most five digits, so the value cannot overflow before the range check: "65536" passes the
// digit loop and fails there, and "0" is refused too.
bool parsePort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = value;
    return true;
}

bool plainHost(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (const char c : host) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_') return false;
    }
    return true;
}

// Only what lies between the brackets is checked, and it needs at least three characters, as in
// "::1".
bool bracketedAddress(const std::string& host) {
    if (host.size() < 3) return false;
    for (const char c : host) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    return true;
}

}  // namespace

std::optional<BrokerAddress> parseBrokerUrl(const std::string& url, std::string& error) {
    const std::string quoted = "'" + url + "'";
    BrokerAddress address;
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        rest = url.substr(7);
    } else if (url.rfind("mqtts://", 0) == 0) {
        rest = url.substr(8);
        address.tls = true;
        address.port = 8883;
    } else {
        error = "the MQTT URL " + quoted + " must begin with mqtt:// or mqtts://";
        return std::nullopt;
    }
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.find('@') != std::string::npos) {
        // Not quoted: what stands before the '@' may be a password.
        error = "the MQTT URL holds a user: give it with --mqtt-user and the password in CURRENTSENSE_MQTT_PASSWORD";
        return std::nullopt;
    }
    if (rest.find_first_of("/?#") != std::string::npos) {
        error = "the MQTT URL " + quoted + " has a path: give the topic with --mqtt-topic";
        return std::nullopt;
    }
    std::string portText;
    // After the ']' only nothing or ":port" may follow; "[::1]x" is refused as having no valid
    // host.
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos || !bracketedAddress(rest.substr(1, close - 1))) {
            error = "the MQTT URL " + quoted + " has no valid host";
            return std::nullopt;
        }
        address.host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                error = "the MQTT URL " + quoted + " has no valid host";
                return std::nullopt;
            }
            portText = after.substr(1);
            if (!parsePort(portText, address.port)) {
                error = "the MQTT URL " + quoted + " has no valid port (1 to 65535)";
                return std::nullopt;
            }
        }
        return address;
    }
    // With no colon, substr keeps the whole rest as the host and the port keeps its default.
    const std::size_t colon = rest.find(':');
    address.host = rest.substr(0, colon);
    if (!plainHost(address.host)) {
        error = "the MQTT URL " + quoted + " has no valid host";
        return std::nullopt;
    }
    if (colon != std::string::npos && !parsePort(rest.substr(colon + 1), address.port)) {
        error = "the MQTT URL " + quoted + " has no valid port (1 to 65535)";
        return std::nullopt;
    }
    return address;
}

}  // namespace publish
