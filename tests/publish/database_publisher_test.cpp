// The database publisher against a real VictoriaMetrics started on a free
// port: what it exports afterwards is what was published; a database that is
// away at first, or hangs, gets the queue once it answers. Refusals of lines
// (which it does not answer to our lines) from an endpoint that answers as a
// proxy or a stricter database does.

#include "publish/database_publisher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <map>
#include <thread>

#include "event_loop.h"
#include "http_get.h"
#include "measure/limits.h"
#include "record/cycle.h"
#include "server_process.h"
#include "warning_lines.h"
#include "write_endpoint.h"

namespace {

using publishtest::httpGet;
using publishtest::WarningLines;

using namespace std::chrono_literals;

const publish::Tags kDatabaseTags{"testhost", "board 7"};
const int64_t kStartMs = 1797162000000;

publish::Reading readingAt(int index) {
    record::Cycle c;
    c.utc = std::chrono::system_clock::time_point(std::chrono::milliseconds(kStartMs + 1000LL * index));
    c.chosen = 0b100001;  // circuits 1 and 6
    c.loads[0] = {0.5f + 0.001f * static_cast<float>(index), 3.3f, measure::kGreen, measure::kGreen};
    c.loads[5] = {1.25f, 12.0f, measure::kYellow, measure::kRed};
    c.loads[5].voltageMissing = index % 3 == 0;
    return publish::Reading::of(c);
}

// The export as (metric name, circuit, ms) -> value.
using Points = std::map<std::tuple<std::string, std::string, int64_t>, double>;

Points exported(const publishtest::TimeSeriesDatabase& db) {
    httpGet(db.url("/internal/force_flush"));
    const std::string text = httpGet(db.url("/api/v1/export?match[]=%7B__name__%3D~%22currentsense_.*%22%7D&start=0"));
    Points points;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(at, end - at))).object();
        at = end == std::string::npos ? text.size() : end + 1;
        const QJsonObject m = o["metric"].toObject();
        if (m["host"].toString() != "testhost" || m["board"].toString() != "board 7") continue;
        const QJsonArray values = o["values"].toArray();
        const QJsonArray times = o["timestamps"].toArray();
        for (int i = 0; i < values.size(); ++i) {
            points[{m["__name__"].toString().toStdString(), m["circuit"].toString().toStdString(),
                    static_cast<int64_t>(times[i].toDouble())}] = values[i].toDouble();
        }
    }
    return points;
}

TEST(DatabasePublisher, TheDatabaseHoldsWhatWasPublishedEvenWhenItCameUpLate) {
    publishtest::EventLoop loop;
    publishtest::TimeSeriesDatabase db;  // not up yet
    std::string error;
    const auto target = publish::parseDatabaseUrl(db.url("/write"), error);
    ASSERT_TRUE(target) << error;
    publish::DatabasePublisher pub({*target, "", 1000}, kDatabaseTags);
    pub.start();
    for (int i = 0; i < 20; ++i) pub.publish(readingAt(i));
    // An alarm of circuit 6 fires and clears: its own measurement, its state a number.
    publish::AlarmMessage alarm;
    alarm.name = "rail low";
    alarm.circuit = 6;
    alarm.quantity = "voltage";
    for (const int i : {4, 9}) {
        alarm.fired = i == 4;
        alarm.utcMs = kStartMs + 1000LL * i;
        alarm.value = alarm.fired ? 1.75 : 12.0;
        pub.publishAlarm(alarm);
    }
    std::this_thread::sleep_for(1500ms);  // at least one write has failed by now
    db.start();
    for (int i = 20; i < 40; ++i) pub.publish(readingAt(i));
    pub.stop(20s);
    EXPECT_EQ(pub.dropped(), 0u);
    EXPECT_EQ(pub.written(), 40u);
    EXPECT_EQ(pub.alarmsQueued(), 0u);

    const Points points = exported(db);
    for (int i = 0; i < 40; ++i) {
        const int64_t ms = kStartMs + 1000LL * i;
        const std::string what = "cycle " + std::to_string(i);
        EXPECT_FLOAT_EQ(points.at({"currentsense_current_a", "1", ms}), 0.5f + 0.001f * static_cast<float>(i)) << what;
        EXPECT_FLOAT_EQ(points.at({"currentsense_voltage_v", "1", ms}), 3.3f) << what;
        EXPECT_FLOAT_EQ(points.at({"currentsense_current_a", "6", ms}), 1.25f) << what;
        // A missing voltage was never written.
        EXPECT_EQ(points.count({"currentsense_voltage_v", "6", ms}), i % 3 == 0 ? 0u : 1u) << what;
    }
    EXPECT_EQ(points.at({"currentsense_alarm_active", "6", kStartMs + 4000}), 1.0);
    EXPECT_EQ(points.at({"currentsense_alarm_value", "6", kStartMs + 4000}), 1.75);
    EXPECT_EQ(points.at({"currentsense_alarm_active", "6", kStartMs + 9000}), 0.0);
    EXPECT_EQ(points.at({"currentsense_alarm_value", "6", kStartMs + 9000}), 12.0);
}

publish::DatabaseSettings settingsFor(const std::string& url) {
    std::string error;
    const auto target = publish::parseDatabaseUrl(url, error);
    EXPECT_TRUE(target) << error;
    publish::DatabaseSettings s{target.value_or(publish::DatabaseTarget{}), "", 1000};
    s.flushEvery = 50ms;
    return s;
}

// A batch refused as a whole loses only the lines refused: halved until
// what goes has gone, a line too large or not taken dropped alone, and
// counted, cycles and alarm events apart.
TEST(DatabasePublisher, ARefusedBatchLosesOnlyTheLinesRefused) {
    publishtest::EventLoop loop;
    publish::AlarmMessage fine;
    fine.name = "rail low";
    fine.circuit = 6;
    fine.quantity = "voltage";
    fine.utcMs = kStartMs;
    publish::AlarmMessage bad = fine;
    bad.name = "bad " + std::string(500, 'x');  // a line over the proxy's 400 bytes
    const int kBadCycle = 5;
    std::vector<std::string> all;  // the lines in the order they are sent: alarms first
    std::string text;
    publish::appendAlarmLine(text, fine, kDatabaseTags);
    publish::appendAlarmLine(text, bad, kDatabaseTags);
    for (int i = 0; i < 12; ++i) publish::appendLines(text, readingAt(i), kDatabaseTags);
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
        all.push_back(text.substr(at, text.find('\n', at) - at));
    // Circuit 6 of one cycle, and the bad alarm.
    const std::string badTime = " " + std::to_string((kStartMs + 1000LL * kBadCycle) * 1000000);
    auto refuseBad = [&](const std::string& line) {
        const bool badCycle = line.rfind("currentsense,", 0) == 0 && line.find(",circuit=6,") != std::string::npos &&
                              line.size() > badTime.size() &&
                              line.compare(line.size() - badTime.size(), badTime.size(), badTime) == 0;
        return badCycle || line.find(",alarm=bad") != std::string::npos;
    };

    struct Case {
        const char* what;
        publishtest::WriteEndpoint::Rules rules;
        bool cycleRefused;  // besides the bad alarm
    } cases[] = {
        {"a proxy taking 400 bytes a request", {400, nullptr, 413}, false},
        {"a database refusing two lines with 400", {SIZE_MAX, refuseBad, 400}, true},
        {"a database refusing two lines with 422", {SIZE_MAX, refuseBad, 422}, true},
    };
    for (const Case& c : cases) {
        publishtest::WarningLines warnings;
        publishtest::WriteEndpoint endpoint(c.rules);
        publish::DatabasePublisher pub(settingsFor(endpoint.url()), kDatabaseTags);
        pub.start();
        pub.publishAlarm(fine);
        pub.publishAlarm(bad);
        for (int i = 0; i < 12; ++i) pub.publish(readingAt(i));
        pub.stop(10s);

        std::vector<std::string> expected;
        for (const std::string& line : all) {
            if (line.find(",alarm=bad") != std::string::npos) continue;
            if (c.cycleRefused && refuseBad(line)) continue;
            expected.push_back(line);
        }
        EXPECT_EQ(endpoint.kept(), expected) << c.what;
        const publish::Delivery d = pub.delivery();
        EXPECT_EQ(d.cycles.delivered, c.cycleRefused ? 11u : 12u) << c.what;
        EXPECT_EQ(d.cycles.refused, c.cycleRefused ? 1u : 0u) << c.what;
        EXPECT_EQ(d.linesRefused, c.cycleRefused ? 1u : 0u) << c.what;
        EXPECT_EQ(d.cycles.dropped, 0u) << c.what;
        EXPECT_EQ(d.alarms.delivered, 1u) << c.what;
        EXPECT_EQ(d.alarms.refused, 1u) << c.what;
        EXPECT_EQ(d.alarms.dropped, 0u) << c.what;
        EXPECT_TRUE(WarningLines::any("refused " + std::string(c.cycleRefused ? "2" : "1") + " of 26 lines")) << c.what;
    }
}

// A database that takes the connection and never answers: a timeout, said
// once as such and with no word of Qt's own, and the cycles wait for it.
TEST(DatabasePublisher, AHungDatabaseIsATimeoutAndGetsTheQueueOnceItAnswers) {
    publishtest::EventLoop loop;
    publishtest::TimeSeriesDatabase db;
    db.start();
    db.pause();
    publishtest::WarningLines warnings;
    publish::DatabaseSettings settings = settingsFor(db.url("/write"));
    settings.answerWithin = 300ms;
    publish::DatabasePublisher pub(settings, kDatabaseTags);
    pub.start();
    for (int i = 0; i < 3; ++i) pub.publish(readingAt(i));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!WarningLines::any("does not take writes") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    db.resume();
    pub.stop(10s);
    EXPECT_EQ(pub.written(), 3u);
    EXPECT_EQ(pub.dropped(), 0u);
    const auto lines = WarningLines::lines();
    ASSERT_EQ(lines.size(), 2u) << (lines.empty() ? "" : lines.front());
    EXPECT_EQ(lines[0], "the database at " + db.url("/write") +
                            " does not take writes (no answer within 0.3 s): cycles wait in the queue and are retried");
    EXPECT_EQ(lines[1], "the database at " + db.url("/write") + " takes writes again");
}

TEST(DatabaseUrl, TakesWriteEndpointsAndRefusesTheRest) {
    struct Case {
        const char* url;
        const char* result;  // the URL written to, or a piece of the error
        bool ok;
        bool v2;
    } cases[] = {
        {"http://127.0.0.1:8428", "http://127.0.0.1:8428/write", true, false},
        {"http://db.lab:8086/write?db=lab", "http://db.lab:8086/write?db=lab", true, false},
        {"https://db.lab/api/v2/write?org=o&bucket=b", "https://db.lab/api/v2/write?org=o&bucket=b", true, true},
        {"ftp://db.lab/write", "must be http", false, false},
        {"db.lab:8086", "must be http", false, false},
        {"http://user:secret@db.lab/write", "CURRENTSENSE_INFLUX_TOKEN", false, false},
        {"http://db.lab/query", "must end in /write", false, false},
        {"http:///write", "no host", false, false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto t = publish::parseDatabaseUrl(c.url, error);
        ASSERT_EQ(t.has_value(), c.ok) << c.url << ": " << error;
        if (c.ok) {
            EXPECT_EQ(t->url, c.result);
            EXPECT_EQ(t->v2, c.v2) << c.url;
        } else {
            EXPECT_NE(error.find(c.result), std::string::npos) << c.url << ": " << error;
            EXPECT_EQ(error.find("secret"), std::string::npos) << error;
        }
    }
}

}  // namespace
