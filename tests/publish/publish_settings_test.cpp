// From the command line and the environment to the publishers' settings:
// names, topics, secrets only from the environment, one line per refusal.

#include "publish/publish_settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>

namespace {

// Holds either the settings or, when reading refused, the one-line reason in `error`; each test
// checks one or the other.
struct Outcome {
    std::optional<publish::PublishSettings> settings;
    std::string error;
};

// Parses `args` as the program would, and returns a parse error as is without reading any
// settings. Otherwise the lambda stands in for the environment: a name absent from `env` reads as
// an empty string, so no test depends on the real environment. The default tags give the host
// "bench-pc" and the board "sim".
Outcome readFrom(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                 const publish::Tags& tags = {"bench-pc", "sim"}) {
    Outcome o;
    const core::CommandLine options = core::parseCommandLine(args);
    if (options.action == core::CommandLine::Action::Error) {
        o.error = options.error;
        return o;
    }
    o.settings = publish::readPublishSettings(
        options, tags,
        [&](const char* name) {
            const auto it = env.find(name);
            return it == env.end() ? std::string() : it->second;
        },
        o.error);
    return o;
}

TEST(PublishSettings, MqttNamesFromHostAndBoard) {
    // The host "rack/7+" is expected as "rack_7_", with '/' and '+' each becoming '_'. It appears
    // in both the topic root "currentsense/<host>/<board>" and the dash-joined client id. With no
    // queue option and no port in the URL, 100000 and 1883 are expected.
    const Outcome o = readFrom({"--simulate", "--mqtt", "mqtt://broker.lab"}, {}, {"rack/7+", "FT4ABCD"});
    ASSERT_TRUE(o.settings && o.settings->mqtt) << o.error;
    const publish::MqttSettings& m = *o.settings->mqtt;
    EXPECT_EQ(m.topicRoot, "currentsense/rack_7_/FT4ABCD");
    EXPECT_EQ(m.clientId, "currentsense-rack_7_-FT4ABCD");
    EXPECT_EQ(m.queueLimit, 100000u);
    EXPECT_EQ(m.broker.port, 1883);
    EXPECT_FALSE(o.settings->database);
}

TEST(PublishSettings, SimulatedBoardsOnOneMachineGetClientIdsOfTheirOwn) {
    // With the board "sim", the client id is expected to end in this process's id, so two
    // simulated runs on one host do not share an id on the broker.
    const Outcome o = readFrom({"--simulate", "--mqtt", "mqtt://broker.lab"});
    ASSERT_TRUE(o.settings && o.settings->mqtt) << o.error;
    EXPECT_EQ(o.settings->mqtt->clientId, "currentsense-bench-pc-sim-" + std::to_string(getpid()));
}

TEST(PublishSettings, OwnTopicQueueLoginAndToken) {
    // Passwords and tokens come only from the CURRENTSENSE_* variables. The trailing '/' of
    // "lab/rack1/" is expected to be dropped from the topic root.
    const Outcome o =
        readFrom({"--mqtt=mqtts://broker.lab", "--mqtt-ca", "ca.pem", "--mqtt-user", "lab", "--mqtt-topic",
                  "lab/rack1/", "--mqtt-queue", "500", "--influx", "http://db.lab:8086/api/v2/write?org=o&bucket=b"},
                 {{"CURRENTSENSE_MQTT_PASSWORD", "pw"}, {"CURRENTSENSE_INFLUX_TOKEN", "tok"}});
    ASSERT_TRUE(o.settings && o.settings->mqtt && o.settings->database) << o.error;
    EXPECT_EQ(o.settings->mqtt->topicRoot, "lab/rack1");
    EXPECT_EQ(o.settings->mqtt->queueLimit, 500u);
    EXPECT_EQ(o.settings->mqtt->user, "lab");
    EXPECT_EQ(o.settings->mqtt->password, "pw");
    EXPECT_EQ(o.settings->mqtt->caFile, "ca.pem");
    EXPECT_EQ(o.settings->database->token, "tok");
}

// Every case must yield no settings and an error that contains `says` and holds no newline. The
// error must never repeat the secret "hunter2", whether it came as an option, inside the URL or
// from the environment.
TEST(PublishSettings, RefusesWithOneLineAndNeverEchoesASecret) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        const char* says;
    } cases[] = {
        {{"--mqtt", "mqtt://b", "--mqtt-password", "hunter2"}, {}, "CURRENTSENSE_MQTT_PASSWORD"},
        {{"--mqtt", "mqtt://b", "--mqtt-password=hunter2"}, {}, "CURRENTSENSE_MQTT_PASSWORD"},
        {{"--influx", "http://db/write", "--influx-token", "hunter2"}, {}, "CURRENTSENSE_INFLUX_TOKEN"},
        {{"--mqtt", "mqtt://lab:hunter2@b"}, {}, "--mqtt-user"},
        {{"--mqtt-user", "lab"}, {}, "--mqtt-user belongs to --mqtt URL"},
        {{"--mqtt", "mqtt://b"}, {{"CURRENTSENSE_MQTT_PASSWORD", "hunter2"}}, "no --mqtt-user"},
        {{"--mqtt", "mqtt://b", "--mqtt-ca", "ca.pem"}, {}, "mqtts://"},
        {{"--mqtt", "mqtt://b", "--mqtt-topic", "lab/+/x"}, {}, "no topic root"},
        {{"--mqtt", "mqtt://b", "--mqtt-topic", "$SYS/x"}, {}, "no topic root"},
        {{"--mqtt", "mqtt://b", "--mqtt-queue", "0"}, {}, "--mqtt-queue needs"},
        {{"--mqtt", "mqtt://b", "--mqtt-queue", "lots"}, {}, "--mqtt-queue needs"},
        {{"--mqtt", "tcp://b"}, {}, "mqtt://"},
        {{"--influx", "http://db/api/v2/write?org=o&bucket=b"}, {}, "CURRENTSENSE_INFLUX_TOKEN"},
        {{"--influx", "http://db/query"}, {}, "/write"},
    };
    for (const Case& c : cases) {
        const Outcome o = readFrom(c.args, c.env);
        EXPECT_FALSE(o.settings) << c.args.back();
        EXPECT_NE(o.error.find(c.says), std::string::npos) << c.args.back() << ": " << o.error;
        EXPECT_EQ(o.error.find("hunter2"), std::string::npos) << o.error;
        EXPECT_EQ(o.error.find('\n'), std::string::npos) << o.error;
    }
}

// A --port device loses only its leading "/dev/", so "/dev/pts/7" keeps "pts/7"; with no board
// option at all the name is "usb".
TEST(PublishSettings, BoardNames) {
    EXPECT_EQ(publish::boardName(core::parseCommandLine({"--simulate"})), "sim");
    EXPECT_EQ(publish::boardName(core::parseCommandLine({"--port", "/dev/ttyUSB3"})), "ttyUSB3");
    EXPECT_EQ(publish::boardName(core::parseCommandLine({"--port", "/dev/pts/7"})), "pts/7");
    EXPECT_EQ(publish::boardName(core::parseCommandLine({"--board", "FT4ABCD"})), "FT4ABCD");
    EXPECT_EQ(publish::boardName(core::parseCommandLine({})), "usb");
}

}  // namespace
