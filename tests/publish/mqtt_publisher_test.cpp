// The MQTT publisher against a real mosquitto broker started on a free port:
// what a subscriber receives, the retained status and its last will, a broker
// that is away at the start or goes away in the middle.

#include "publish/mqtt_publisher.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "measure/limits.h"
#include "record/cycle.h"
#include "server_process.h"
#include "subscriber.h"
#include "warning_lines.h"

namespace {

using namespace std::chrono_literals;
using publishtest::Message;

const publish::Tags kMqttTags{"testhost", "sim"};
const std::string kMqttRoot = "currentsense/testhost/sim";

publish::Reading readingAt(int64_t index) {
    record::Cycle c;
    c.utc = std::chrono::system_clock::time_point(std::chrono::seconds(1797162000) + std::chrono::milliseconds(index));
    c.chosen = 0b101;
    c.loads[0] = {0.001f * static_cast<float>(index), 3.3f, measure::kGreen, measure::kGreen};
    c.loads[2] = {1.5f, 12.0f, measure::kYellow, measure::kRed};
    return publish::Reading::of(c);
}

std::string linesOf(int64_t index) {
    std::string s;
    publish::appendLines(s, readingAt(index), kMqttTags);
    return s;
}

publish::MqttSettings settingsFor(int port, std::size_t queueLimit = 100000) {
    publish::MqttSettings s;
    s.broker = {"127.0.0.1", port, false};
    s.clientId = "currentsense-testhost-sim";
    s.topicRoot = kMqttRoot;
    s.queueLimit = queueLimit;
    return s;
}

publish::Status statusOf(const std::string& state) {
    publish::Status s;
    s.state = state;
    s.board = "sim";
    s.version = "0.1.0";
    return s;
}

std::size_t countOn(const std::vector<Message>& ms, const std::string& topic) {
    std::size_t n = 0;
    for (const Message& m : ms) n += m.topic == topic ? 1 : 0;
    return n;
}

bool lastStatusSays(const std::vector<Message>& ms, const std::string& text) {
    for (auto it = ms.rbegin(); it != ms.rend(); ++it) {
        if (it->topic == kMqttRoot + "/status") return it->payload.find(text) != std::string::npos;
    }
    return false;
}

TEST(MqttPublisher, SubscriberReceivesEachCycleAsLinesAndTheStatus) {
    publishtest::Broker broker;
    broker.start();
    publishtest::Subscriber sub(broker.port(), kMqttRoot + "/#");
    {
        publish::MqttPublisher pub(settingsFor(broker.port()), kMqttTags, statusOf("choosing"));
        std::string error;
        ASSERT_TRUE(pub.start(error)) << error;
        pub.setBoardId("QZA4480");
        pub.setState("acquiring", std::chrono::system_clock::time_point(std::chrono::seconds(1797162000)));
        for (int i = 0; i < 50; ++i) pub.publish(readingAt(i));
        ASSERT_TRUE(sub.waitFor([](auto& ms) { return countOn(ms, kMqttRoot + "/cycle") == 50; }, 10s));
        ASSERT_TRUE(sub.waitFor([](auto& ms) { return lastStatusSays(ms, "\"acquiring\""); }, 5s));
        pub.stop(5s);
        EXPECT_EQ(pub.dropped(), 0u);
    }
    const auto cycles = sub.payloads(kMqttRoot + "/cycle");
    for (int i = 0; i < 50; ++i) EXPECT_EQ(cycles[static_cast<std::size_t>(i)], linesOf(i)) << i;
    ASSERT_TRUE(sub.waitFor([](auto& ms) { return lastStatusSays(ms, "\"offline\""); }, 5s));
    const std::string acquiring = [&] {
        for (const Message& m : sub.messages()) {
            if (m.payload.find("\"acquiring\"") != std::string::npos) return m.payload;
        }
        return std::string();
    }();
    EXPECT_NE(acquiring.find("\"id\":\"QZA4480\""), std::string::npos) << acquiring;
    EXPECT_NE(acquiring.find("\"since\":\"2026-12-13T"), std::string::npos) << acquiring;
    EXPECT_NE(acquiring.find("\"board\":\"sim\""), std::string::npos) << acquiring;

    // The status is retained: a collector that comes later learns it at once.
    publishtest::Subscriber late(broker.port(), kMqttRoot + "/status");
    ASSERT_TRUE(late.waitFor([](auto& ms) { return !ms.empty(); }, 5s));
    EXPECT_TRUE(late.messages().front().retained);
    EXPECT_NE(late.messages().front().payload.find("\"offline\""), std::string::npos);
}

publish::AlarmMessage alarmAt(int64_t index, bool fired) {
    publish::AlarmMessage a;
    a.name = "overcurrent 1";
    a.circuit = 1;
    a.quantity = "current";
    a.fired = fired;
    a.utcMs = 1797162000000 + index;
    a.value = fired ? 4.75 : 1.5;
    return a;
}

// Alarms wait with the cycles and go out on their own topic, as events: not
// retained, in the order they happened.
TEST(MqttPublisher, ABrokerAwayAtTheStartGetsTheQueuedCyclesAndAlarmsInOrderOnceItAnswers) {
    publishtest::Broker broker;  // not started yet: the port is closed
    publish::MqttPublisher pub(settingsFor(broker.port()), kMqttTags, statusOf("acquiring"));
    std::string error;
    ASSERT_TRUE(pub.start(error)) << error;  // unreachable is no error: queue and retry
    for (int i = 0; i < 30; ++i) {
        pub.publish(readingAt(i));
        if (i == 10 || i == 20) pub.publishAlarm(alarmAt(i, i == 10));
    }
    EXPECT_EQ(pub.queued(), 30u);
    broker.start();
    publishtest::Subscriber sub(broker.port(), kMqttRoot + "/+");
    // The publisher's first retry comes a second or two after the start.
    ASSERT_TRUE(sub.waitFor(
        [](auto& ms) { return countOn(ms, kMqttRoot + "/cycle") >= 30 && countOn(ms, kMqttRoot + "/alarm") >= 2; },
        20s))
        << sub.messages().size();
    const auto cycles = sub.payloads(kMqttRoot + "/cycle");
    ASSERT_EQ(cycles.size(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(cycles[static_cast<std::size_t>(i)], linesOf(i)) << i;
    EXPECT_EQ(sub.payloads(kMqttRoot + "/alarm"), (std::vector<std::string>{publish::alarmJson(alarmAt(10, true)),
                                                                            publish::alarmJson(alarmAt(20, false))}));
    for (const Message& m : sub.messages()) EXPECT_TRUE(m.topic != kMqttRoot + "/alarm" || !m.retained);
    pub.stop(5s);
    EXPECT_EQ(pub.dropped(), 0u);
    EXPECT_EQ(pub.delivery().alarms.dropped, 0u);
}

// A broker killed mid-run and started again: every cycle is received exactly
// once, or was dropped from the full queue and counted; none is lost unseen.
TEST(MqttPublisher, ABrokerKilledAndRestartedLosesNothingUncounted) {
    publishtest::Broker broker;
    broker.start();
    publishtest::Subscriber sub(broker.port(), kMqttRoot + "/cycle");
    constexpr std::size_t kLimit = 40;
    publish::MqttPublisher pub(settingsFor(broker.port(), kLimit), kMqttTags, statusOf("acquiring"));
    std::string error;
    ASSERT_TRUE(pub.start(error)) << error;
    int64_t sent = 0;
    auto publishFor = [&](std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            pub.publish(readingAt(sent++));
            std::this_thread::sleep_for(10ms);
        }
    };
    publishFor(1s);
    broker.kill();
    publishFor(2500ms);  // far more than the queue holds
    broker.start();
    publishFor(1s);
    pub.stop(20s);

    // Distinct payloads: a redelivered one must not end the wait before the
    // last cycles have arrived.
    auto distinct = [](const std::vector<Message>& ms) {
        std::set<std::string> payloads;
        for (const auto& m : ms) payloads.insert(m.payload);
        return payloads.size();
    };
    ASSERT_TRUE(
        sub.waitFor([&](auto& ms) { return distinct(ms) + pub.dropped() >= static_cast<std::size_t>(sent); }, 10s));
    std::set<std::string> seen;
    std::size_t duplicates = 0;
    for (const std::string& p : sub.payloads(kMqttRoot + "/cycle")) duplicates += seen.insert(p).second ? 0 : 1;
    // QoS 1 is "at least once" on each hop: the restarted broker hands the
    // subscriber again what it had sent but not yet seen acknowledged when it
    // was killed (its persistent session). Those are the same lines with the
    // same time, one point in a database; more than one window's worth would
    // be a publisher sending twice.
    EXPECT_LE(duplicates, static_cast<std::size_t>(publish::MqttPublisher::kInFlight));
    EXPECT_GT(pub.dropped(), 0u);  // the outage outlasted the queue
    EXPECT_EQ(seen.size() + pub.dropped(), static_cast<std::size_t>(sent))
        << "sent " << sent << ", received " << seen.size() << ", dropped " << pub.dropped();
    // What survived was sent oldest first: the last cycle came last.
    EXPECT_EQ(sub.payloads(kMqttRoot + "/cycle").back(), linesOf(sent - 1));
}

// A broker that hangs with messages on their way: at the end, what was lost
// is counted by what it was, alarms apart from cycles and the status in
// neither.
TEST(MqttPublisher, WhatAHungBrokerLostIsCountedCyclesAndAlarmsApart) {
    publishtest::Broker broker;
    broker.start();
    publish::MqttPublisher pub(settingsFor(broker.port()), kMqttTags, statusOf("acquiring"));
    std::string error;
    ASSERT_TRUE(pub.start(error)) << error;
    for (int i = 0; i < 2; ++i) pub.publish(readingAt(i));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (pub.delivery().cycles.delivered < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    broker.pause();
    pub.setState("paused", std::chrono::system_clock::now());
    for (int i = 2; i < 6; ++i) {
        pub.publish(readingAt(i));
        pub.publishAlarm(alarmAt(i, i % 2 == 0));
    }
    pub.stop(300ms);
    const publish::Delivery d = pub.delivery();
    EXPECT_EQ(d.to, "the MQTT broker at 127.0.0.1:" + std::to_string(broker.port()));
    EXPECT_EQ(d.cycles.delivered, 2u);
    EXPECT_EQ(d.cycles.dropped, 4u);
    EXPECT_EQ(pub.dropped(), 4u);
    EXPECT_EQ(d.alarms.delivered, 0u);
    EXPECT_EQ(d.alarms.dropped, 4u);
}

}  // namespace

namespace {

using publishtest::WarningLines;

// TLS: a broker whose certificate the given CA signed is reached; one that
// the CA did not sign is refused with one line that says it was TLS.
TEST(MqttPublisher, TlsWithTheRightCaAndOneClearLineWithAWrongOne) {
    publishtest::Broker broker(true);
    broker.start();
    publishtest::Subscriber sub(broker.port(), kMqttRoot + "/cycle", broker.caFile());
    for (const bool rightCa : {true, false}) {
        WarningLines warnings;
        publish::MqttSettings settings = settingsFor(broker.port());
        settings.broker.tls = true;
        settings.caFile = rightCa ? broker.caFile() : broker.otherCaFile();
        publish::MqttPublisher pub(settings, kMqttTags, statusOf("acquiring"));
        std::string error;
        ASSERT_TRUE(pub.start(error)) << error;
        pub.publish(readingAt(rightCa ? 1 : 2));
        if (rightCa) {
            ASSERT_TRUE(sub.waitFor([](auto& ms) { return ms.size() == 1; }, 10s));
            pub.stop(5s);
            EXPECT_EQ(sub.payloads(kMqttRoot + "/cycle").front(), linesOf(1));
            EXPECT_TRUE(WarningLines::lines().empty()) << WarningLines::lines().front();
            continue;
        }
        std::this_thread::sleep_for(6s);  // past the first answer's wait
        const auto lines = WarningLines::lines();
        ASSERT_EQ(lines.size(), 1u) << lines.back();
        EXPECT_NE(
            lines.front().find("TLS with the MQTT broker at 127.0.0.1:" + std::to_string(broker.port()) + " failed: "),
            std::string::npos)
            << lines.front();
        EXPECT_NE(lines.front().find("certificate verify failed"), std::string::npos) << lines.front();
        EXPECT_EQ(sub.messages().size(), 1u);
    }
}

}  // namespace
