/*
 * Turns the command line and the environment into the settings of each publisher asked for,
 * checking them before anything connects. readPublishSettings reads an MQTT block only when an
 * MQTT URL is given and a database block only when a database URL is given, and stops at the first
 * problem with one line in `error`. readMqtt names topics and the client id through topicLevel, so
 * host and board names cannot add topic levels or act as wildcards.
 */
#include "publish/publish_settings.h"

#include <unistd.h>

#include <cstdlib>

namespace publish {
namespace {

constexpr std::size_t kDefaultQueue = 100000;
constexpr unsigned long kMaxQueue = 10000000;

// Empty text keeps the caller's default. Only digits, at most eight of them, so strtoul cannot
// overflow; then 1 to kMaxQueue. E.g. "250" gives 250, while "0" and "12345678" (above 10000000)
// are refused, and "-5" fails the digit check.
bool readQueueLimit(const std::string& text, std::size_t& limit) {
    if (text.empty()) return true;
    if (text.find_first_not_of("0123456789") != std::string::npos || text.size() > 8) return false;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value < 1 || value > kMaxQueue) return false;
    limit = value;
    return true;
}

// A root given by the user must be 1 to 1024 characters, must not start with '$' and holds no
// wildcard or control character; '/' is allowed, so it may span levels.
bool validTopicRoot(const std::string& root) {
    if (root.empty() || root.size() > 1024 || root.front() == '$') return false;
    for (const char c : root) {
        if (c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

std::optional<MqttSettings> readMqtt(const core::CommandLine& o, const Tags& tags, const Environment& env,
                                     std::string& error) {
    MqttSettings s;
    const auto broker = parseBrokerUrl(o.mqttUrl, error);
    if (!broker) return std::nullopt;
    s.broker = *broker;
    if (!o.mqttCa.empty() && !broker->tls) {
        error = "--mqtt-ca needs a TLS broker: mqtts://";
        return std::nullopt;
    }
    s.caFile = o.mqttCa;
    s.user = o.mqttUser;
    s.password = env("CURRENTSENSE_MQTT_PASSWORD");
    // A password without a user would never be sent, as the publisher logs in only when a user is
    // set.
    if (!s.password.empty() && s.user.empty()) {
        error = "CURRENTSENSE_MQTT_PASSWORD is set but no --mqtt-user is given";
        return std::nullopt;
    }
    s.topicRoot = o.mqttTopic;
    while (s.topicRoot.size() > 1 && s.topicRoot.back() == '/') s.topicRoot.pop_back();
    // Trailing slashes are cut first (a lone '/' stays), so "lab/rig/" becomes "lab/rig". The
    // default root, e.g. currentsense/bench/ttyUSB0, is built from cleaned levels and needs no
    // check.
    if (o.mqttTopic.empty()) {
        s.topicRoot = "currentsense/" + topicLevel(tags.host) + "/" + topicLevel(tags.board);
    } else if (!validTopicRoot(s.topicRoot)) {
        error = "--mqtt-topic '" + o.mqttTopic + "' is no topic root (no '+', '#', leading '$' or control characters)";
        return std::nullopt;
    }
    // A broker lets one connection per client id live and closes the older;
    // the board lock keeps real boards apart, but any number of simulated
    // boards may run on one machine, so theirs also carry the process id.
    s.clientId = "currentsense-" + topicLevel(tags.host) + "-" + topicLevel(tags.board);
    if (tags.board == "sim") s.clientId += "-" + std::to_string(::getpid());
    s.queueLimit = kDefaultQueue;
    if (!readQueueLimit(o.mqttQueue, s.queueLimit)) {
        error = "--mqtt-queue needs a number of cycles from 1 to " + std::to_string(kMaxQueue);
        return std::nullopt;
    }
    return s;
}

}  // namespace

std::string boardName(const core::CommandLine& options) {
    switch (options.backend) {
        case core::Backend::Simulated:
            return "sim";
        case core::Backend::Serial: {
            // /dev/ttyUSB0 -> ttyUSB0, /dev/pts/3 -> pts/3 (a topic level makes it pts_3)
            if (options.port.rfind("/dev/", 0) == 0) return options.port.substr(5);
            // Any other path keeps its last part, e.g. /tmp/vport gives vport; a name without '/'
            // stays whole.
            const std::size_t slash = options.port.find_last_of('/');
            return slash == std::string::npos ? options.port : options.port.substr(slash + 1);
        }
        case core::Backend::Usb:
            break;
    }
    return options.board.empty() ? "usb" : options.board;
}

std::string topicLevel(const std::string& name) {
    // An empty name becomes "unknown", so a level is never empty.
    std::string out = name.empty() ? "unknown" : name;
    for (char& c : out) {
        if (c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20) c = '_';
    }
    return out;
}

std::string processEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::optional<PublishSettings> readPublishSettings(const core::CommandLine& options, const Tags& tags,
                                                   const Environment& environment, std::string& error) {
    PublishSettings settings;
    settings.tags = tags;
    if (!options.mqttUrl.empty()) {
        settings.mqtt = readMqtt(options, tags, environment, error);
        if (!settings.mqtt) return std::nullopt;
    }
    if (!options.influxUrl.empty()) {
        const auto target = parseDatabaseUrl(options.influxUrl, error);
        if (!target) return std::nullopt;
        settings.database = DatabaseSettings{*target, environment("CURRENTSENSE_INFLUX_TOKEN"), kDefaultQueue};
        // The token is always read; only a v2 write URL demands it.
        if (target->v2 && settings.database->token.empty()) {
            error = "the database URL ends in /api/v2/write, which needs a token in CURRENTSENSE_INFLUX_TOKEN";
            return std::nullopt;
        }
    }
    return settings;
}

}  // namespace publish
