// The logger's alarms where the lab looks: the board simulator steps circuit
// 1's current over a rule's limit and back, and the events arrive on the
// broker's alarm topic and in the database, as the recording has them; a
// broker and database that are down hold nothing up.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <fstream>
#include <map>
#include <thread>

#include "event_loop.h"
#include "http_get.h"
#include "program_run.h"
#include "record/csv_reader.h"
#include "record/csv_text.h"
#include "server_process.h"
#include "simulator_process.h"
#include "subscriber.h"

namespace {

using publishtest::httpGet;

using namespace std::chrono_literals;

const std::string kAlarmRoot = "lab/bench/stepping";

// Loads held still, no noise; circuit 1 at 6 A from cycle 3, at 1 A from cycle 6.
const std::vector<std::string> kSteppingBoard = {"--freeze-time", "100",           "--noise", "0",
                                                 "--step",        "1:current=6@3", "--step",  "1:current=1@6"};

std::vector<std::string> loggerArgs(ProgramRun& run, const SimulatorProcess& board, const std::string& seconds) {
    std::ofstream(run.file("rules.json"))
        << R"({"version": 1, "rules": [{"name": "high", "circuit": 1, "quantity": "current", "above": 4.5}]})";
    return {"--headless",          "--port", board.path(), "--circuits",        "1",
            "--duration",          seconds,  "--record",   run.file("rec.csv"), "--alarms",
            run.file("rules.json")};
}

record::Recording readAlarmRun(const std::string& path) {
    std::string error;
    auto r = record::readRecordingFile(path, error);
    EXPECT_TRUE(r) << error;
    return r.value_or(record::Recording{});
}

// "alarm high fired <time> <value>" -> {"fired", time, value}.
struct NotedEvent {
    std::string event;
    std::string time;
    std::string value;
    std::size_t beforeRow;
};

std::vector<NotedEvent> notedEvents(const record::Recording& r) {
    std::vector<NotedEvent> events;
    for (const auto& note : r.notes) {
        const std::string prefix = "alarm high ";
        if (note.text.rfind(prefix, 0) != 0) continue;
        const std::size_t a = note.text.find(' ', prefix.size());
        const std::size_t b = note.text.find(' ', a + 1);
        events.push_back({note.text.substr(prefix.size(), a - prefix.size()), note.text.substr(a + 1, b - a - 1),
                          note.text.substr(b + 1), note.beforeRow});
    }
    return events;
}

// currentsense_alarm_<field> of the alarm "high": ms since 1970 -> value.
std::map<int64_t, double> storedAlarm(const publishtest::TimeSeriesDatabase& db, const std::string& field) {
    std::map<int64_t, double> points;
    httpGet(db.url("/internal/force_flush"));
    const std::string text =
        httpGet(db.url("/api/v1/export?match[]=currentsense_alarm_" + field + "%7Balarm%3D%22high%22%7D&start=0"));
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(at, end - at))).object();
        at = end == std::string::npos ? text.size() : end + 1;
        const QJsonArray values = o["values"].toArray();
        const QJsonArray times = o["timestamps"].toArray();
        for (int i = 0; i < values.size(); ++i)
            points[static_cast<int64_t>(times[i].toDouble())] = values[i].toDouble();
    }
    return points;
}

TEST(ProgramAlarms, FiredAndClearedArriveOnTheAlarmTopicAndInTheDatabaseAsRecorded) {
    publishtest::EventLoop loop;
    publishtest::Broker broker;
    broker.start();
    publishtest::TimeSeriesDatabase db;
    db.start();
    publishtest::Subscriber sub(broker.port(), kAlarmRoot + "/alarm");
    SimulatorProcess board(kSteppingBoard);
    ProgramRun run;
    auto args = loggerArgs(run, board, "14");
    args.insert(args.end(), {"--mqtt", broker.url(), "--mqtt-topic", kAlarmRoot, "--influx", db.url("/write")});
    run.start(args);
    ASSERT_EQ(run.wait(60s), 0) << run.err();

    const record::Recording recording = readAlarmRun(run.file("rec.csv"));
    const std::vector<NotedEvent> noted = notedEvents(recording);
    ASSERT_EQ(noted.size(), 2U) << run.err();
    EXPECT_EQ(noted[0].event, "fired");
    EXPECT_EQ(noted[1].event, "cleared");
    // The end of the run gives each publisher's account, the alarm events
    // apart from the cycles.
    for (const std::string& to :
         {"the MQTT broker at 127.0.0.1:" + std::to_string(broker.port()), "the database at " + db.url("/write")}) {
        const std::string account = to + ": cycles " + std::to_string(recording.rows.size()) +
                                    " delivered, 0 dropped from the queue, 0 refused; alarm events 2 delivered, 0 "
                                    "dropped from the queue, 0 refused\n";
        EXPECT_NE(run.err().find(account), std::string::npos) << account << run.err();
    }
    ASSERT_TRUE(sub.waitFor([](auto& ms) { return ms.size() >= 2; }, 10s)) << sub.messages().size();
    const auto messages = sub.messages();
    ASSERT_EQ(messages.size(), 2U);
    std::map<int64_t, std::pair<double, double>> expected;  // ms -> (active, value)
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(messages[i].retained);
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(messages[i].payload)).object();
        EXPECT_EQ(o["name"].toString(), "high") << messages[i].payload;
        EXPECT_EQ(o["circuit"].toInt(), 1) << messages[i].payload;
        EXPECT_EQ(o["quantity"].toString(), "current") << messages[i].payload;
        EXPECT_EQ(o["event"].toString().toStdString(), noted[i].event) << messages[i].payload;
        EXPECT_EQ(o["time"].toString().toStdString(), noted[i].time) << messages[i].payload;
        EXPECT_EQ(record::singleText(static_cast<float>(o["value"].toDouble())), noted[i].value) << messages[i].payload;
        // The recording's times are the cycle's to the millisecond, as the
        // database's are.
        const int64_t ms = static_cast<int64_t>(
            QDateTime::fromString(QString::fromStdString(noted[i].time), Qt::ISODateWithMs).toMSecsSinceEpoch());
        expected[ms] = {i == 0 ? 1.0 : 0.0, std::stod(noted[i].value)};
    }

    std::map<int64_t, double> active;
    std::map<int64_t, double> value;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
        active = storedAlarm(db, "active");
        value = storedAlarm(db, "value");
        if (active.size() >= 2 && value.size() >= 2) break;
        std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(active.size(), 2U);
    ASSERT_EQ(value.size(), 2U);
    for (const auto& [ms, pair] : expected) {
        EXPECT_EQ(active[ms], pair.first) << ms;
        EXPECT_FLOAT_EQ(static_cast<float>(value[ms]), static_cast<float>(pair.second)) << ms;
    }
}

// The broker and the database are both down all along: every cycle is
// recorded at the board's pace, the alarm's line right after the row of the
// cycle that fired it, and the logger ends on time.
TEST(ProgramAlarms, ABrokerAndDatabaseThatAreDownHoldNothingUp) {
    SimulatorProcess board(kSteppingBoard);
    ProgramRun run;
    auto args = loggerArgs(run, board, "10");
    const std::string closed = std::to_string(publishtest::freePort());
    args.insert(args.end(), {"--mqtt", "mqtt://127.0.0.1:" + closed, "--mqtt-topic", kAlarmRoot, "--influx",
                             "http://127.0.0.1:" + closed + "/write"});
    run.start(args);
    ASSERT_EQ(run.wait(60s), 0) << run.err();
    // Ten seconds of acquiring and at most five for each publisher trying
    // to deliver at the end.
    EXPECT_LT(run.seconds(), 25.0) << run.err();

    const record::Recording recording = readAlarmRun(run.file("rec.csv"));
    ASSERT_GE(recording.rows.size(), 6U) << run.err();
    std::vector<int64_t> times;
    for (const auto& row : recording.rows) {
        times.push_back(static_cast<int64_t>(
            QDateTime::fromString(QString::fromStdString(row.time), Qt::ISODateWithMs).toMSecsSinceEpoch()));
    }
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_LT(times[i] - times[i - 1], 2000) << "a gap before row " << i << "\n" << run.err();

    const std::vector<NotedEvent> noted = notedEvents(recording);
    ASSERT_FALSE(noted.empty());
    std::size_t firstHigh = 0;
    while (firstHigh < recording.rows.size() && *recording.rows[firstHigh].values[0] < 4.5F) ++firstHigh;
    ASSERT_LT(firstHigh, recording.rows.size());
    EXPECT_EQ(noted[0].event, "fired");
    EXPECT_EQ(noted[0].beforeRow, firstHigh + 1);
    EXPECT_EQ(noted[0].time, recording.rows[firstHigh].time);
    EXPECT_NE(run.err().find("MQTT broker"), std::string::npos) << run.err();
}

// Sends SCPI lines to 127.0.0.1:port on a connection of their own; false
// when nothing accepts it.
bool sendScpi(int port, const std::string& lines) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::write(fd, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
    std::this_thread::sleep_for(200ms);  // the program reads the lines before the connection ends
    ::close(fd);
    return sent;
}

// The window program alike: its alarms, armed from the command line, reach
// the broker. It is started over its remote control, as its START would be.
TEST(ProgramAlarms, TheWindowPublishesItsAlarmsToo) {
    publishtest::Broker broker;
    broker.start();
    publishtest::Subscriber sub(broker.port(), kAlarmRoot + "/alarm");
    ProgramRun run;
    std::ofstream(run.file("rules.json"))
        << R"({"version": 1, "rules": [{"name": "any", "circuit": 1, "quantity": "current", "above": -1000}]})";
    const int port = publishtest::freePort();
    run.start({"-platform", "offscreen", "--simulate", "--alarms", run.file("rules.json"), "--mqtt", broker.url(),
               "--mqtt-topic", kAlarmRoot, "--remote", "127.0.0.1:" + std::to_string(port)});
    ASSERT_TRUE(publishtest::waitForPort(port, 20s)) << run.err();
    // START waits for the board's identification: asked again until a cycle
    // has fired the alarm.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    bool arrived = false;
    while (!arrived && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(sendScpi(port, "ROUT:CIRC (@1)\nINIT\n")) << run.err();
        arrived = sub.waitFor([](auto& ms) { return !ms.empty(); }, 3s);
    }
    ASSERT_TRUE(arrived) << run.err();
    const publishtest::Message m = sub.messages().front();
    EXPECT_FALSE(m.retained);
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
    EXPECT_EQ(o["name"].toString(), "any") << m.payload;
    EXPECT_EQ(o["circuit"].toInt(), 1) << m.payload;
    EXPECT_EQ(o["quantity"].toString(), "current") << m.payload;
    EXPECT_EQ(o["event"].toString(), "fired") << m.payload;
    EXPECT_TRUE(o["value"].isDouble()) << m.payload;
}

}  // namespace
