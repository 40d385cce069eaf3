// The program as a lab runs it: the headless logger on the simulated board
// publishing to a real broker and a real database started on free ports, its
// recording the reference for what arrives.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <csignal>
#include <map>
#include <set>
#include <thread>

#include "event_loop.h"
#include "http_get.h"
#include "program_run.h"
#include "publish/mqtt_publisher.h"
#include "record/csv_reader.h"
#include "record/csv_text.h"
#include "server_process.h"
#include "subscriber.h"

namespace {

using publishtest::httpGet;

using namespace std::chrono_literals;

// Topic root handed to the program with --mqtt-topic; the subscribers listen on it plus "/#",
// "/cycle" or "/status".
const std::string kProgramRoot = "lab/bench/sim";

// One line of the line protocol, taken apart as far as these tests need.
struct Point {
    // Read from the ",circuit=" tag one character long, so only single-digit circuits such as 1, 3
    // and 6 come through whole.
    int circuit = 0;
    // Left empty when the line has no current_a field, so only fields that were present reach the
    // map of values.
    std::optional<float> current;
    std::optional<float> voltage;
    std::string timeText;  // the UTC time to the millisecond, as a recording writes it
};

// Searching ","+fields for ","+key+"=" finds the first key at position 0 and keeps "current_a"
// from matching inside a longer key. The match index in the prefixed string is where the key
// starts in fields. For "current_a=1.5,voltage_v=12" and "voltage_v", the match is at 14, the
// value at 14+9+1=24, and std::stof reads "12" up to the next comma or the end.
std::optional<float> fieldValue(const std::string& fields, const std::string& key) {
    const std::size_t at = ("," + fields).find("," + key + "=");
    if (at == std::string::npos) return std::nullopt;
    return std::stof(fields.substr(at + key.size() + 1));
}

// Splits a payload at newlines and each line at its first and last space: tags before the first,
// the timestamp after the last, the fields between. A last line with no newline is still read,
// because a missing '\n' moves the cursor to the end.
std::vector<Point> pointsOf(const std::string& payload) {
    std::vector<Point> points;
    std::size_t at = 0;
    while (at < payload.size()) {
        const std::size_t end = payload.find('\n', at);
        const std::string line = payload.substr(at, end - at);
        at = end == std::string::npos ? payload.size() : end + 1;
        const std::size_t firstSpace = line.find(' ');
        const std::size_t lastSpace = line.rfind(' ');
        Point p;
        // ",circuit=" has 9 characters, hence the +9.
        p.circuit = std::stoi(line.substr(line.find(",circuit=") + 9, 1));
        const std::string fields = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
        p.current = fieldValue(fields, "current_a");
        p.voltage = fieldValue(fields, "voltage_v");
        // The row's millisecond exactly: a collector joins the two by time.
        const int64_t ns = std::stoll(line.substr(lastSpace + 1));
        // The timestamp is in nanoseconds. It must be a whole millisecond so that dividing by
        // 1000000 loses nothing and utcText gives the same text as the recording's row.
        EXPECT_EQ(ns % 1000000, 0) << line;
        p.timeText = record::utcText(ns / 1000000);
        points.push_back(p);
    }
    return points;
}

// A failed read marks the test failed but still returns an empty Recording, so the checks that
// follow fail rather than read an empty optional.
record::Recording readRecording(const std::string& path) {
    std::string error;
    auto r = record::readRecordingFile(path, error);
    EXPECT_TRUE(r) << error;
    return r.value_or(record::Recording{});
}

// Every value of every row, keyed by (time, circuit, "I"/"V").
using Values = std::map<std::tuple<std::string, int, char>, float>;

// Builds the same (time, circuit, kind) keys as the payload version, so comparing the two maps
// checks both that every recorded value arrived and that nothing more did. Empty cells in the
// recording are skipped.
Values valuesOf(const record::Recording& r, const std::vector<int>& circuits) {
    Values v;
    for (const auto& row : r.rows) {
        for (int n : circuits) {
            const auto& i = row.values[static_cast<std::size_t>(r.valueIndex("I" + std::to_string(n) + "_A"))];
            const auto& u = row.values[static_cast<std::size_t>(r.valueIndex("V" + std::to_string(n) + "_V"))];
            if (i) v[{row.time, n, 'I'}] = *i;
            if (u) v[{row.time, n, 'V'}] = *u;
        }
    }
    return v;
}

// A redelivered payload writes the same keys with the same values again, so duplicates leave this
// map unchanged.
Values valuesOf(const std::vector<std::string>& payloads) {
    Values v;
    for (const std::string& payload : payloads) {
        for (const Point& p : pointsOf(payload)) {
            if (p.current) v[{p.timeText, p.circuit, 'I'}] = *p.current;
            if (p.voltage) v[{p.timeText, p.circuit, 'V'}] = *p.voltage;
        }
    }
    return v;
}

// Every test here logs circuits 1, 3 and 6 on the simulated board for the given number of seconds,
// recording to the run's own rec.csv.
std::vector<std::string> loggerArgs(ProgramRun& run, const std::string& seconds) {
    return {"--headless", "--simulate", "--circuits", "1,3,6",    "--gain",
            "25",         "--duration", seconds,      "--record", run.file("rec.csv")};
}

TEST(ProgramPublish, WhatTheSubscriberGetsIsWhatWasRecorded) {
    publishtest::Broker broker;
    broker.start();
    publishtest::Subscriber sub(broker.port(), kProgramRoot + "/#");
    ProgramRun run;
    auto args = loggerArgs(run, "5");
    args.insert(args.end(), {"--mqtt", broker.url(), "--mqtt-topic", kProgramRoot});
    run.start(args);
    ASSERT_EQ(run.wait(), 0) << run.err();
    const record::Recording recording = readRecording(run.file("rec.csv"));
    ASSERT_GE(recording.rows.size(), 3u);
    // The subscription "/#" also brings status messages, so only the cycle topic is counted
    // against the recorded rows.
    ASSERT_TRUE(sub.waitFor(
        [&](auto& ms) {
            std::size_t cycles = 0;
            for (const auto& m : ms) cycles += m.topic == kProgramRoot + "/cycle" ? 1 : 0;
            return cycles >= recording.rows.size();
        },
        5s));
    const auto cycles = sub.payloads(kProgramRoot + "/cycle");
    EXPECT_EQ(cycles.size(), recording.rows.size());
    EXPECT_EQ(valuesOf(cycles), valuesOf(recording, {1, 3, 6}));
    // The status went from acquiring to offline at the orderly end.
    const auto statuses = sub.payloads(kProgramRoot + "/status");
    ASSERT_FALSE(statuses.empty());
    // Only the last status must be offline; acquiring just has to appear somewhere before it.
    EXPECT_NE(statuses.back().find("\"state\":\"offline\""), std::string::npos) << statuses.back();
    bool acquiring = false;
    for (const auto& s : statuses) acquiring = acquiring || s.find("\"state\":\"acquiring\"") != std::string::npos;
    EXPECT_TRUE(acquiring);
}

TEST(ProgramPublish, ABrokerKilledMidRunAndRestartedMissesNoRecordedCycle) {
    publishtest::Broker broker;
    broker.start();
    publishtest::Subscriber sub(broker.port(), kProgramRoot + "/cycle");
    ProgramRun run;
    auto args = loggerArgs(run, "9");
    args.insert(args.end(), {"--mqtt", broker.url(), "--mqtt-topic", kProgramRoot});
    run.start(args);
    // The broker is killed three seconds in, stays away three seconds, then starts again on the
    // same port while the logger keeps running.
    std::this_thread::sleep_for(3s);
    broker.kill();
    std::this_thread::sleep_for(3s);  // two or three cycles while it is away
    broker.start();
    ASSERT_EQ(run.wait(), 0) << run.err();
    const record::Recording recording = readRecording(run.file("rec.csv"));
    // The subscription takes only "/cycle", so every message counts, duplicates included; the
    // payloads are checked for exactness below.
    ASSERT_TRUE(sub.waitFor([&](auto& ms) { return ms.size() >= recording.rows.size(); }, 10s))
        << sub.messages().size() << " of " << recording.rows.size() << "\n"
        << run.err();
    const auto cycles = sub.payloads(kProgramRoot + "/cycle");
    // At least once on each hop (QoS 1): the restarted broker may hand the
    // subscriber again what it had not seen acknowledged when it was killed,
    // the same lines with the same time. Nothing else comes twice.
    const std::size_t unique = std::set<std::string>(cycles.begin(), cycles.end()).size();
    // Repeats beyond one in-flight window would have to come from the program publishing twice.
    EXPECT_LE(cycles.size() - unique, static_cast<std::size_t>(publish::MqttPublisher::kInFlight));
    // Duplicates fold into the same keys, so equality still requires every recorded value and no
    // other.
    EXPECT_EQ(valuesOf(cycles), valuesOf(recording, {1, 3, 6}));
    EXPECT_NE(run.err().find("lost the MQTT broker"), std::string::npos) << run.err();
}

TEST(ProgramPublish, AVanishedLoggerIsOfflineByItsLastWill) {
    publishtest::Broker broker;
    broker.start();
    publishtest::Subscriber sub(broker.port(), kProgramRoot + "/status");
    ProgramRun run;
    auto args = loggerArgs(run, "60");
    args.insert(args.end(), {"--mqtt", broker.url(), "--mqtt-topic", kProgramRoot});
    run.start(args);
    ASSERT_TRUE(sub.waitFor(
        [](auto& ms) { return !ms.empty() && ms.back().payload.find("\"acquiring\"") != std::string::npos; }, 10s));
    // SIGKILL leaves no orderly end, so an offline status can only come from the last will the
    // broker publishes for the lost client.
    run.signal(SIGKILL);
    run.wait();
    // The will payload is compared whole: just the state. The earlier wait already saw a message,
    // so ms.back() has one to return.
    ASSERT_TRUE(sub.waitFor([](auto& ms) { return ms.back().payload == R"({"state":"offline"})"; }, 10s))
        << sub.messages().back().payload;
}

TEST(ProgramPublish, AfterATenSecondRunTheDatabaseHoldsTheRecordedValues) {
    publishtest::EventLoop loop;
    publishtest::TimeSeriesDatabase db;
    db.start();
    ProgramRun run;
    auto args = loggerArgs(run, "10");
    args.insert(args.end(), {"--influx", db.url("/write")});
    run.start(args);
    ASSERT_EQ(run.wait(), 0) << run.err();
    const record::Recording recording = readRecording(run.file("rec.csv"));
    ASSERT_GE(recording.rows.size(), 6u);

    const Values recorded = valuesOf(recording, {1, 3, 6});
    // (ms since 1970, circuit, 'I' or 'V') -> value, each point at its row's
    // time to the millisecond. The database makes the last write searchable
    // a moment after it acknowledged it, so the export is read again until
    // it is whole or 10 s have passed.
    std::map<std::tuple<int64_t, int, char>, float> stored;
    // The export is read again until it has as many points as the recording has values, or 10 s
    // pass.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (stored.size() < recorded.size() && std::chrono::steady_clock::now() < deadline) {
        // Each pass starts empty, so the map holds one export and nothing left over from the pass
        // before.
        stored.clear();
        httpGet(db.url("/internal/force_flush"));
        const std::string text = httpGet(
            db.url("/api/v1/export?match[]=%7B__name__%3D~%22currentsense_(current_a%7Cvoltage_v)%22%7D&start=0"));
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            const QJsonObject o =
                QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(at, end - at))).object();
            at = end == std::string::npos ? text.size() : end + 1;
            const QJsonObject m = o["metric"].toObject();
            // Only series tagged board "sim" are taken.
            if (m["board"].toString() != "sim") continue;
            const char kind = m["__name__"].toString() == "currentsense_current_a" ? 'I' : 'V';
            const int circuit = m["circuit"].toString().toInt();
            const QJsonArray values = o["values"].toArray();
            const QJsonArray times = o["timestamps"].toArray();
            for (int i = 0; i < values.size(); ++i) {
                // Keyed by milliseconds, so repeated pushes of the same point collapse.
                stored[{static_cast<int64_t>(times[i].toDouble()), circuit, kind}] =
                    static_cast<float>(values[i].toDouble());
            }
        }
        if (stored.size() < recorded.size()) std::this_thread::sleep_for(200ms);
    }
    // Milliseconds turned back into the recording's time text, so the two maps can be compared key
    // for key.
    Values storedByRowTime;
    for (const auto& [key, value] : stored) {
        const auto& [ms, circuit, kind] = key;
        storedByRowTime[{record::utcText(ms), circuit, kind}] = value;
    }
    EXPECT_EQ(storedByRowTime, recorded) << run.err();
}

TEST(ProgramPublish, RefusesBadPublishingOptionsWithOneLine) {
    // Each case adds options that must be refused: the text the error must contain, with exit code
    // 2 and exactly one line.
    struct Case {
        std::vector<std::string> extra;
        const char* says;
    } cases[] = {
        {{"--mqtt", "http://127.0.0.1"}, "must begin with mqtt:// or mqtts://"},
        {{"--mqtt", "mqtt://127.0.0.1", "--mqtt-password", "hunter2"}, "CURRENTSENSE_MQTT_PASSWORD"},
        {{"--influx", "http://127.0.0.1:1/query"}, "must end in /write"},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        auto args = loggerArgs(run, "1");
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        run.start(args);
        EXPECT_EQ(run.wait(), 2) << run.err();
        const std::string err = run.err();
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // The password given on the command line must not be echoed in the error.
        EXPECT_EQ(err.find("hunter2"), std::string::npos) << err;
    }
}

}  // namespace
