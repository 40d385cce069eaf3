#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/command_line.h"
#include "publish/database_publisher.h"
#include "publish/line_protocol.h"
#include "publish/mqtt_publisher.h"

namespace publish {

// How the board is named in tags, topics and the client id: its FTDI serial
// (--board), its port's name (ttyUSB0, pts/3), "sim" for the simulated board, "usb"
// for the first controller on USB.
std::string boardName(const core::CommandLine& options);

// A topic level made of a name: '/', '+', '#' and control characters become
// '_', so that a name can neither add levels nor act as a wildcard.
std::string topicLevel(const std::string& name);

struct PublishSettings {
    Tags tags;  // host and board
    std::optional<MqttSettings> mqtt;
    std::optional<DatabaseSettings> database;
};

// Reads a variable of the environment; "" when it is not set.
using Environment = std::function<std::string(const char* name)>;
std::string processEnvironment(const char* name);

// The publishers the options ask for, or nothing and one line saying why.
// Passwords and tokens come from `environment` only
// (CURRENTSENSE_MQTT_PASSWORD, CURRENTSENSE_INFLUX_TOKEN).
std::optional<PublishSettings> readPublishSettings(const core::CommandLine& options, const Tags& tags,
                                                   const Environment& environment, std::string& error);

}  // namespace publish
