#include "publish/broker_url.h"

#include <gtest/gtest.h>

namespace {

TEST(BrokerUrl, ReadsHostPortAndTls) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        bool tls;
    } cases[] = {
        {"mqtt://broker.lab", "broker.lab", 1883, false}, {"mqtt://127.0.0.1:18830", "127.0.0.1", 18830, false},
        {"mqtts://broker.lab", "broker.lab", 8883, true}, {"mqtts://broker.lab:443/", "broker.lab", 443, true},
        {"mqtt://[::1]:1884", "::1", 1884, false},        {"mqtt://[fe80::1]", "fe80::1", 1883, false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto a = publish::parseBrokerUrl(c.url, error);
        ASSERT_TRUE(a) << c.url << ": " << error;
        EXPECT_EQ(a->host, c.host) << c.url;
        EXPECT_EQ(a->port, c.port) << c.url;
        EXPECT_EQ(a->tls, c.tls) << c.url;
    }
}

TEST(BrokerUrl, RefusesWhatItCannotUseWithOneLine) {
    struct Case {
        const char* url;
        const char* says;
    } cases[] = {
        {"broker.lab", "must begin with mqtt:// or mqtts://"},
        {"http://broker.lab", "must begin with mqtt:// or mqtts://"},
        {"mqtt://", "no valid host"},
        {"mqtt://:1883", "no valid host"},
        {"mqtt://bro ker", "no valid host"},
        {"mqtt://broker.lab:0", "no valid port"},
        {"mqtt://broker.lab:65536", "no valid port"},
        {"mqtt://broker.lab:12a", "no valid port"},
        {"mqtt://[::1", "no valid host"},
        {"mqtt://user:secret@broker.lab", "CURRENTSENSE_MQTT_PASSWORD"},
        {"mqtt://broker.lab/some/topic", "--mqtt-topic"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(publish::parseBrokerUrl(c.url, error)) << c.url;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.url << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // The password never goes on into a message.
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    }
}

}  // namespace
