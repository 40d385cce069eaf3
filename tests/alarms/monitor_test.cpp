/*
 * Drives alarms::Monitor through a real record::Session that writes a CSV file in a temporary
 * folder, with a simulated board behind the link and acquisition. Each test builds a monitor with
 * settings and rules, then feeds hand-made cycles through the session's add(); the monitor sees
 * them from there and writes its alarm lines, capture files and command notes. Fired and cleared
 * transitions, captures of the rows around an event, commands started with the alarm in their
 * environment, the cap on kept events, and windDown flushing an unfinished capture are checked
 * against the files and the monitor's event list.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "acquire/acquisition.h"
#include "alarms/monitor.h"
#include "link/sim/simulated_driver.h"
#include "process_until.h"
#include "record/csv_text.h"
#include "record/session.h"

namespace {

// Cycle `index` is 1'800'000'000 + index seconds UTC, so its time in milliseconds is
// 1'800'000'000'000 + index * 1000, the value the tests pass to utcText. Circuit 2's current rises
// 0.25 A per cycle, so each row stays distinct from the others.
record::Cycle cycleAt(int index, float current) {
    record::Cycle c;
    c.utc = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000 + index));
    c.steady = std::chrono::steady_clock::time_point(std::chrono::seconds(index));
    c.run = 1;
    c.stretch = 1;
    c.chosen = 0b11;
    c.loads[0].current = current;
    c.loads[0].voltage = 12;
    c.loads[1].current = 0.25F * static_cast<float>(index);
    c.loads[1].voltage = 3;
    return c;
}

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The data rows without their elapsed_s field, which counts from each file's
// own first row.
std::vector<std::string> rowsOf(const std::string& path) {
    std::vector<std::string> rows;
    for (const std::string& line : linesOf(path)) {
        if (line.empty() || line[0] == '#' || line.rfind("time_utc", 0) == 0) continue;
        const std::size_t first = line.find(',');
        const std::size_t second = line.find(',', first + 1);
        rows.push_back(line.substr(0, first) + line.substr(second));
    }
    return rows;
}

// Fires above 4.5 A on circuit 1. The space and slash in the name show up as underscores in the
// capture file names the tests expect, "over_current_1".
alarms::Rule overcurrent(uint8_t actions) {
    alarms::Rule r;
    r.name = "over current/1";
    r.circuit = 1;
    r.quantity = alarms::Quantity::Current;
    r.above = 4.5;
    r.actions = actions;
    return r;
}

// The link is declared before the acquisition that holds a reference to it, so it is destroyed
// after it. Every test records to run.csv, and Refuse means startRecording fails if that file
// already exists.
class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        link = std::make_unique<boardlink::ControllerLink>(
            std::make_shared<boardlink::sim::SimulatedDriver>(std::make_shared<boardlink::sim::SimulatedBoard>()));
        acquisition = std::make_unique<acquire::Acquisition>(*link);
        recording = dir.filePath("run.csv").toStdString();
        std::string error;
        ASSERT_TRUE(session.startRecording(recording, {"simulated"}, record::ExistingFile::Refuse, error)) << error;
    }
    // Counts each call of the stop handler in `stops`, so the tests can tell whether a kStop rule
    // has stopped the run, and on which cycle.
    std::unique_ptr<alarms::Monitor> monitor(alarms::MonitorSettings settings, std::vector<alarms::Rule> rules) {
        settings.info = {"simulated"};
        auto m = std::make_unique<alarms::Monitor>(*acquisition, session, settings);
        m->arm(std::move(rules));
        m->setStopHandler([this] { ++stops; });
        return m;
    }
    // The monitor watches the session's cycles: the session's add() is all.
    void feed(alarms::Monitor&, int index, float current) { session.add(cycleAt(index, current)); }
    static bool hasNote(const alarms::Monitor& m, const std::string& start) {
        for (const alarms::Event& e : m.events()) {
            if (e.kind == alarms::Event::Kind::Note && e.text.rfind(start, 0) == 0) return true;
        }
        return false;
    }

    QTemporaryDir dir;
    std::unique_ptr<boardlink::ControllerLink> link;
    std::unique_ptr<acquire::Acquisition> acquisition;
    record::Session session{1000};
    std::string recording;
    int stops = 0;
};

// Currents 1, 5, 6, 2: the rule fires on cycle 1 (5 > 4.5) and clears on cycle 3 (2). Cycle 2's 6
// A gives no second event because the rule is still fired. Each alarm line sits right after its
// own cycle's row, and the fired line comes before cycle 2's row. The rule has no kStop, so stops
// stays 0.
TEST_F(MonitorTest, EventLinesFollowTheirCycleInTheRecording) {
    auto m = monitor({}, {overcurrent(alarms::kEvent)});
    const float currents[] = {1, 5, 6, 2};
    for (int i = 0; i < 4; ++i) feed(*m, i, currents[i]);
    const std::vector<std::string> lines = linesOf(recording);
    const std::string fired = "# alarm over current/1 fired " + record::utcText(1'800'000'001'000) + " 5";
    const std::string cleared = "# alarm over current/1 cleared " + record::utcText(1'800'000'003'000) + " 2";
    ASSERT_GE(lines.size(), 4U);
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    ASSERT_LT(at(fired), static_cast<long>(lines.size())) << fired;
    ASSERT_LT(at(cleared), static_cast<long>(lines.size())) << cleared;
    EXPECT_EQ(lines[static_cast<std::size_t>(at(fired)) - 1].rfind(record::utcText(1'800'000'001'000), 0), 0U);
    EXPECT_EQ(lines[static_cast<std::size_t>(at(fired)) + 1].rfind(record::utcText(1'800'000'002'000), 0), 0U);
    EXPECT_EQ(lines[static_cast<std::size_t>(at(cleared)) - 1].rfind(record::utcText(1'800'000'003'000), 0), 0U);
    ASSERT_EQ(m->events().size(), 2U);
    EXPECT_EQ(m->events()[0].circuit, 1);
    EXPECT_EQ(stops, 0);
}

// The capture holds the pre cycles from history, the event's cycle and the
// post cycles, as the recording has them; stop waits for the post cycles.
TEST_F(MonitorTest, ACaptureHoldsTheRecordingsRowsAroundTheEventThenStops) {
    // With 3 pre and 2 post cycles and the event on cycle 5, the capture holds cycles 2 to 7,
    // which is all[2] up to all[8], six rows. Stop comes after cycle 7, the second post cycle, and
    // only once, even though cycle 6 is also over the limit.
    alarms::MonitorSettings settings;
    settings.preCycles = 3;
    settings.postCycles = 2;
    auto m = monitor(settings, {overcurrent(alarms::kEvent | alarms::kCapture | alarms::kStop)});
    const float currents[] = {1, 1, 1, 1, 1, 5, 5, 1, 1};
    for (int i = 0; i < 9; ++i) {
        feed(*m, i, currents[i]);
        EXPECT_EQ(stops, i >= 7 ? 1 : 0) << "after cycle " << i;
    }
    // The capture note is waited for through processUntil rather than checked right after the last
    // feed.
    ASSERT_TRUE(processUntil([&] { return hasNote(*m, "capture "); }));
    // The name joins the recording's stem, the rule name with its space and slash replaced, and
    // the time of the event's cycle, cycle 5.
    const std::string capture = dir.filePath("run-over_current_1-20270115T080005.000Z.csv").toStdString();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(capture))) << capture;
    const std::vector<std::string> all = rowsOf(recording);
    ASSERT_EQ(all.size(), 9U);
    EXPECT_EQ(rowsOf(capture), std::vector<std::string>(all.begin() + 2, all.begin() + 8));
    EXPECT_EQ(linesOf(capture).front(), linesOf(recording).front());
    EXPECT_TRUE(hasNote(*m, "capture " + capture + " (6 cycles)"));
    // The event's line right after its row, once, as in the recording.
    const std::vector<std::string> lines = linesOf(capture);
    const std::string fired = "# alarm over current/1 fired " + record::utcText(1'800'000'005'000) + " 5";
    const auto at = std::find(lines.begin(), lines.end(), fired);
    ASSERT_NE(at, lines.end()) << fired;
    EXPECT_EQ((at - 1)->rfind(record::utcText(1'800'000'005'000), 0), 0U);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("# alarm", 0) == 0; }), 1);
}

TEST_F(MonitorTest, TheCommandGetsTheAlarmInItsEnvironmentAndItsFailuresAreEvents) {
    const std::string script = dir.filePath("env.sh").toStdString();
    const std::string out = dir.filePath("env.txt").toStdString();
    {
        std::ofstream s(script);
        s << "#!/bin/sh\nenv | grep '^CURRENTSENSE_ALARM' | sort > \"$1\"\n";
    }
    QFile::setPermissions(QString::fromStdString(script), QFile::ReadOwner | QFile::ExeOwner);
    alarms::Rule writes = overcurrent(alarms::kEvent | alarms::kCommand);
    // A text a shell would act on reaches the script as one argument.
    writes.command = {script, out};
    // All four rules fire on the one 5.5 A cycle. /bin/false exits with 1, the missing path cannot
    // start, and sleep 30 runs past the 300 ms commandLimit and is killed.
    alarms::Rule fails = overcurrent(alarms::kEvent | alarms::kCommand);
    fails.name = "fails";
    fails.command = {"/bin/false"};
    alarms::Rule absent = fails;
    absent.name = "absent";
    absent.command = {dir.filePath("no such program").toStdString()};
    alarms::Rule slow = fails;
    slow.name = "slow";
    slow.command = {"/bin/sleep", "30"};
    alarms::MonitorSettings settings;
    settings.commandLimit = std::chrono::milliseconds(300);
    auto m = monitor(settings, {writes, fails, absent, slow});
    feed(*m, 0, 5.5F);
    // The killed note can only come once 300 ms have passed, so it is waited for; the other two
    // failure notes are checked only after it.
    ASSERT_TRUE(processUntil([&] { return hasNote(*m, "command killed"); }));
    EXPECT_TRUE(hasNote(*m, "command failed: exit status 1"));
    EXPECT_TRUE(hasNote(*m, "command failed to start"));
    ASSERT_TRUE(processUntil([&] { return linesOf(out).size() == 4; }));
    EXPECT_EQ(linesOf(out), (std::vector<std::string>{
                                "CURRENTSENSE_ALARM=over current/1",
                                "CURRENTSENSE_ALARM_CIRCUIT=1",
                                "CURRENTSENSE_ALARM_TIME=" + record::utcText(1'800'000'000'000),
                                "CURRENTSENSE_ALARM_VALUE=5.5",
                            }));
    // The failures are in the recording too.
    bool inRecording = false;
    for (const std::string& line : linesOf(recording)) {
        inRecording = inRecording || line.rfind("# alarm fails command failed: exit status 1 ", 0) == 0;
    }
    EXPECT_TRUE(inRecording);
}

// An alarm that flaps all run long keeps the program's memory flat; the
// recording still has every event.
TEST_F(MonitorTest, KeepsTheLastThousandEvents) {
    // Currents alternate 5 and 1, so every cycle is a transition: 2100 events in all. 1100 of them
    // are dropped, so kEventsKept is 1000. The last one kept is from cycle 2099. The recording
    // still has all 2100 alarm lines, while the session's own notes stop at kNotesKept.
    auto m = monitor({}, {overcurrent(alarms::kEvent)});
    for (int i = 0; i < 2100; ++i) feed(*m, i, i % 2 == 0 ? 5.0F : 1.0F);
    ASSERT_EQ(m->events().size(), alarms::Monitor::kEventsKept);
    EXPECT_EQ(m->eventsDropped(), 1100U);
    EXPECT_EQ(m->events().back().utcMs, 1'800'000'000'000 + int64_t{2099} * 1000);
    int lines = 0;
    for (const std::string& line : linesOf(recording)) lines += line.rfind("# alarm ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(lines, 2100);
    EXPECT_EQ(session.notes().size(), record::Session::kNotesKept);
}

TEST_F(MonitorTest, WindingDownWritesACaptureThatWasStillCollecting) {
    // The event on cycle 2 still has 50 post cycles to go when windDown comes. The capture it
    // writes holds the one pre cycle and cycles 2 and 3, three rows. The note is checked with no
    // processUntil, so it must be there once windDown returns.
    alarms::MonitorSettings settings;
    settings.preCycles = 1;
    settings.postCycles = 50;
    auto m = monitor(settings, {overcurrent(alarms::kEvent | alarms::kCapture)});
    for (int i = 0; i < 4; ++i) feed(*m, i, i >= 2 ? 5.0F : 1.0F);
    m->windDown();
    EXPECT_TRUE(hasNote(*m, "capture ")) << "no capture note after windDown";
    EXPECT_EQ(rowsOf(dir.filePath("run-over_current_1-20270115T080002.000Z.csv").toStdString()).size(), 3U);
}

}  // namespace
